import { act, cleanup, fireEvent, render, renderHook, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ROUTE_PAGES } from "../core/router/route-pages";
import { translatorFor } from "../text/translator";

const fake = vi.hoisted(() => ({ rpc: vi.fn() }));
vi.mock("../core/backend/client", () => ({ supabase: { rpc: fake.rpc }, supabaseConfigured: true }));

const { useAppAdmin } = await import("./use-app-admin");
const { AdminLink } = await import("./AdminLink");

// Every answer already given has reached the hook's state once the timers run.
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

beforeEach(() => {
  fake.rpc.mockReset();
});
afterEach(cleanup);

describe("the operator flag", () => {
  it("is asked once per signed-in user, and one user's answer never shows for the next", async () => {
    fake.rpc.mockResolvedValueOnce({ data: true, error: null }).mockResolvedValueOnce({ data: false, error: null });
    const hook = renderHook(({ userId }: { userId: string | null }) => useAppAdmin(userId), { initialProps: { userId: "u1" as string | null } });
    await waitFor(() => expect(hook.result.current).toBe(true));
    hook.rerender({ userId: "u1" });
    expect(fake.rpc.mock.calls).toEqual([["am_i_app_admin", undefined]]);

    hook.rerender({ userId: "u2" });
    expect(hook.result.current).toBe(false);
    await settle();
    expect([hook.result.current, fake.rpc.mock.calls.length]).toEqual([false, 2]);

    hook.rerender({ userId: null });
    await settle();
    expect([hook.result.current, fake.rpc.mock.calls.length]).toEqual([false, 2]);
  });

  it.each([
    ["a backend error", () => fake.rpc.mockResolvedValue({ data: null, error: { message: "permission denied" } })],
    ["a failed request", () => fake.rpc.mockRejectedValue(new Error("Failed to fetch"))],
    ["an answer that is not plainly true", () => fake.rpc.mockResolvedValue({ data: "true", error: null })],
  ])("is false on %s", async (_case, arrange) => {
    arrange();
    const hook = renderHook(() => useAppAdmin("u1"));
    await settle();
    expect([hook.result.current, fake.rpc.mock.calls.length]).toEqual([false, 1]);
  });
});

describe("the app bar's admin link", () => {
  const t = translatorFor("ko");
  afterEach(() => {
    delete ROUTE_PAGES.admin;
  });

  it.each([
    { isAppAdmin: true, page: false },
    { isAppAdmin: false, page: true },
  ])("is absent unless an operator has a console to open: %o", ({ isAppAdmin, page }) => {
    if (page) ROUTE_PAGES.admin = () => null;
    render(<AdminLink t={t} isAppAdmin={isAppAdmin} on={false} onOpen={() => undefined} />);
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("opens the console for an operator and is marked on while it is shown", () => {
    ROUTE_PAGES.admin = () => null;
    const onOpen = vi.fn();
    const view = render(<AdminLink t={t} isAppAdmin on={false} onOpen={onOpen} />);
    const link = screen.getByRole("button", { name: "어드민" });
    expect([link.className, link.title]).toEqual(["sh-admin-link", "솔루션 어드민"]);
    fireEvent.click(link);
    expect(onOpen).toHaveBeenCalledTimes(1);

    view.rerender(<AdminLink t={t} isAppAdmin on onOpen={onOpen} />);
    expect([link.className, link.getAttribute("aria-current")]).toEqual(["sh-admin-link sh-admin-link--on", "page"]);
  });
});
