import { act, fireEvent, renderHook, screen, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";
import { ConfirmProvider } from "../../core/feedback/confirm";
import { translatorFor } from "../../text/translator";
import { useCatalogList } from "./useCatalogList";

const t = translatorFor("ko");

describe("useCatalogList", () => {
  it("keeps a refused delete's message through the reload that follows it", async () => {
    const load = vi.fn(async () => [{ id: "m1" }]);
    const remove = vi.fn(async () => Promise.reject(new Error("Material not found or already deleted")));
    const wrapper = ({ children }: { children: ReactNode }) => <ConfirmProvider>{children}</ConfirmProvider>;
    const { result } = renderHook(() => useCatalogList(load, remove, t), { wrapper });
    await waitFor(() => expect(result.current.rows).toEqual([{ id: "m1" }]));
    let asked: Promise<void> = Promise.resolve();
    act(() => void (asked = result.current.askDelete({ id: "m1" })));
    fireEvent.click(await screen.findByRole("button", { name: t("cat_delete") }));
    await act(() => asked);
    expect(load).toHaveBeenCalledTimes(2);
    expect(result.current.error).toBe("Material not found or already deleted");
  });
});
