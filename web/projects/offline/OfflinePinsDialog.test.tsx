import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { IDBFactory } from "fake-indexeddb";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ConfirmProvider } from "../../core/feedback/confirm";
import { createStorageAdapter } from "../../core/offline/storage-adapter";
import { OfflinePinsProvider } from "../../markups/offline/OfflinePinsProvider";
import { createOfflinePinStore } from "../../markups/offline/pinStore";
import { testMarkup } from "../../markups/testMarkup";
import { translatorFor } from "../../text/translator";
import { OfflinePinsDialog } from "./OfflinePinsDialog";

afterEach(cleanup);

describe("OfflinePinsDialog", () => {
  it("lists what is kept with its sizes and counts, shows failures, and removes a copy", async () => {
    const store = createOfflinePinStore(await createStorageAdapter({ idb: new IDBFactory(), opfsRoot: null }));
    const project = { id: "p1", name: "현장" };
    await store.pinSheet({ id: "s1", name: "평면도", code: "A-101" }, project, {
      downloadFile: async () => new Blob([new Uint8Array(2048)]),
      loadMarkups: async () => [testMarkup({ id: "a" }), testMarkup({ id: "b" })],
    });
    await store.pinSheet({ id: "s2", name: "단면도", code: "A-201" }, project, {
      downloadFile: async () => Promise.reject(new Error("network down")),
      loadMarkups: async () => [],
    }).catch(() => undefined);
    render(
      <ConfirmProvider>
        <OfflinePinsProvider online openStore={async () => store}>
          <OfflinePinsDialog t={translatorFor("ko")} lang="ko" onClose={() => {}} />
        </OfflinePinsProvider>
      </ConfirmProvider>,
    );
    const row = (id: string) => document.querySelector(`[data-sheet-id="${id}"]`);
    await vi.waitFor(() => expect(row("s1")?.textContent).toContain("현장 · 2.0 KB · 2개 마크업"));
    expect(screen.getByTestId("off-summary").textContent).toBe("2 · 2.0 KB");
    expect(row("s2")?.textContent).toContain("오프라인 저장에 실패했습니다");
    expect(row("s2")?.querySelector("[title]")?.getAttribute("title")).toContain("network down");

    await act(async () => fireEvent.click(row("s2")!.querySelector("button")!));
    await vi.waitFor(() => expect(row("s2")).toBeNull());
    expect(screen.getByTestId("off-summary").textContent).toBe("1 · 2.0 KB");
  });
});
