import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ConfirmProvider } from "../core/feedback/confirm";
import { ToastProvider } from "../core/feedback/toast";
import type { ProfilePageProps } from "../core/router/route-pages";
import { ProfilePage } from "./ProfilePage";
import { readEmailNotifications } from "./profile-service";

const auth = vi.hoisted(() => ({
  authUserMetadata: vi.fn(),
  authUpdateMetadata: vi.fn(),
  authUpdateName: vi.fn(),
}));
vi.mock("../core/identity/auth", () => ({ authService: auth }));

const kim = { id: "u1", name: "Kim", email: "kim@site.kr" };

function page(overrides: Partial<ProfilePageProps> = {}) {
  const props: ProfilePageProps = {
    lang: "en",
    setLang: vi.fn(),
    theme: "light",
    setTheme: vi.fn(),
    user: kim,
    onUserUpdated: vi.fn(),
    section: "account",
    setSection: vi.fn(),
    onOpenProject: vi.fn(),
    ...overrides,
  };
  const view = render(
    <ToastProvider>
      <ConfirmProvider>
        <ProfilePage {...props} />
      </ConfirmProvider>
    </ToastProvider>,
  );
  return { props, view };
}

const nameField = () => screen.getByLabelText("Name") as HTMLInputElement;
const save = () => screen.getByRole("button", { name: "Save" }) as HTMLButtonElement;

beforeEach(() => {
  auth.authUserMetadata.mockResolvedValue({});
  auth.authUpdateMetadata.mockResolvedValue({ metadata: {}, error: null });
});
afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

describe("ProfilePage account", () => {
  it("enables save only for a changed, non-blank trimmed name", () => {
    page();
    for (const [typed, enabled] of [
      ["Kim", false],
      ["  Kim  ", false],
      ["   ", false],
      ["Lee", true],
    ] as const) {
      fireEvent.change(nameField(), { target: { value: typed } });
      expect(save().disabled, typed).toBe(!enabled);
    }
    expect(nameField().maxLength).toBe(80);
    expect((screen.getByLabelText("E-mail") as HTMLInputElement).disabled).toBe(true);
  });

  it("sends the trimmed name, hands the stored user over and shows it", async () => {
    auth.authUpdateName.mockResolvedValue({ user: { ...kim, name: "Lee" }, error: null });
    const { props } = page();
    fireEvent.change(nameField(), { target: { value: "  Lee " } });
    fireEvent.click(save());
    await screen.findByText("Saved");
    expect(auth.authUpdateName).toHaveBeenCalledWith("Lee");
    expect(props.onUserUpdated).toHaveBeenCalledWith({ ...kim, name: "Lee" });
    expect(nameField().value).toBe("Lee");
  });

  it("keeps the typed name on failure, shows why, and clears that on typing", async () => {
    auth.authUpdateName.mockResolvedValueOnce({ user: null, error: "name too long" }).mockResolvedValueOnce({ user: null, error: "" });
    const { props } = page();
    fireEvent.change(nameField(), { target: { value: "Lee" } });
    fireEvent.click(save());
    expect((await screen.findByRole("alert")).textContent).toBe("name too long");
    expect(nameField().value).toBe("Lee");
    fireEvent.change(nameField(), { target: { value: "Leem" } });
    expect(screen.queryByRole("alert")).toBeNull();
    fireEvent.click(save());
    expect((await screen.findByRole("alert")).textContent).toBe("Saving failed. Please try again in a moment.");
    expect(props.onUserUpdated).not.toHaveBeenCalled();
  });

  it("follows a name changed elsewhere", () => {
    const { props, view } = page();
    view.rerender(
      <ToastProvider>
        <ProfilePage {...props} user={{ ...kim, name: "Park" }} />
      </ToastProvider>,
    );
    expect(nameField().value).toBe("Park");
  });
});

describe("ProfilePage menu and sections", () => {
  it("marks the current section and asks for another", () => {
    const { props } = page({ section: "appearance" });
    const menu = screen.getByRole("navigation", { name: "Settings menu" });
    const current = menu.querySelector("[aria-current=page]");
    expect(current?.textContent).toBe("Display");
    fireEvent.click(screen.getByRole("button", { name: "Notifications" }));
    expect(props.setSection).toHaveBeenCalledWith("notifications");
    fireEvent.click(screen.getByRole("button", { name: "Dark" }));
    expect(props.setTheme).toHaveBeenCalledWith("dark");
    fireEvent.click(screen.getByRole("button", { name: "한국어" }));
    expect(props.setLang).toHaveBeenCalledWith("ko");
  });

  it("shows the stored e-mail preference on a disabled switch", async () => {
    auth.authUserMetadata.mockResolvedValue({ email_notifications: "true" });
    page({ section: "notifications" });
    const toggle = screen.getByRole("switch", { name: "E-mail notifications" });
    await waitFor(() => expect(toggle.getAttribute("aria-checked")).toBe("true"));
    expect((toggle as HTMLButtonElement).disabled).toBe(true);
  });

  it("offers the organisation agents only when that page exists", async () => {
    const onOpenAgents = vi.fn();
    page({ section: "integrations", onOpenAgents });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Open organisation integrations →" })));
    expect(onOpenAgents).toHaveBeenCalled();
    cleanup();
    page({ section: "integrations" });
    expect(screen.queryByRole("button", { name: "Open organisation integrations →" })).toBeNull();
  });

  it("opens the company assets' pages that exist, below the organisation panel", () => {
    const onOpenTemplates = vi.fn();
    page({ section: "org", onOpenTemplates });
    expect(screen.getByText("Organisations")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Open the report studio →" }));
    expect(onOpenTemplates).toHaveBeenCalled();
    expect(screen.queryByRole("button", { name: "Open the materials catalogue →" })).toBeNull();
  });
});

describe("readEmailNotifications", () => {
  it.each<[unknown, boolean]>([
    [true, true],
    ["true", true],
    [false, false],
    ["false", false],
    [1, false],
    ["yes", false],
    [undefined, false],
  ])("reads %j as %s", (stored, on) => {
    expect(readEmailNotifications({ email_notifications: stored })).toBe(on);
  });
});
