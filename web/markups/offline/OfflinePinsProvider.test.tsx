import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { IDBFactory } from "fake-indexeddb";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createStorageAdapter } from "../../core/offline/storage-adapter";
import { ConfirmProvider } from "../../core/feedback/confirm";
import { testMarkup } from "../testMarkup";
import { offlineMarkupStore } from "./offlineMarkups";
import { OfflinePinsProvider, useOfflinePins, type OfflinePinsValue } from "./OfflinePinsProvider";
import { createOfflinePinStore } from "./pinStore";

afterEach(cleanup);

const sheet = { id: "s1", name: "평면도" };
const project = { id: "p1", name: "현장" };
const sources = { downloadFile: async () => new Blob([new Uint8Array([1, 2])]), loadMarkups: async () => [testMarkup({ id: "a", author: "u1" })] };

function Capture({ into }: { into: { current: OfflinePinsValue | null } }) {
  into.current = useOfflinePins();
  return null;
}

async function mount(visibleProjectIds?: ReadonlySet<string>, appKept?: () => Promise<void>) {
  const store = createOfflinePinStore(await createStorageAdapter({ idb: new IDBFactory(), opfsRoot: null }));
  const pins: { current: OfflinePinsValue | null } = { current: null };
  render(
    <ConfirmProvider>
      <OfflinePinsProvider online openStore={async () => store} sources={sources} visibleProjectIds={visibleProjectIds} {...(appKept && { appKept })}>
        <Capture into={pins} />
      </OfflinePinsProvider>
    </ConfirmProvider>,
  );
  await vi.waitFor(() => expect(pins.current?.ready).toBe(true));
  return { store, pins };
}

describe("OfflinePinsProvider", () => {
  it("pins and unpins a clean sheet without asking", async () => {
    const { pins } = await mount();
    await act(() => pins.current!.togglePin(sheet, project));
    expect(pins.current!.pinStatus.get("s1")).toBe("complete");
    expect(pins.current!.usage!.pinnedBytes).toBe(2);
    await act(() => pins.current!.togglePin(sheet, project));
    expect(pins.current!.pinnedIds.size).toBe(0);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("asks before dropping unsynced edits, with the counts the flush would send; declining keeps everything", async () => {
    const { store, pins } = await mount();
    await act(() => pins.current!.togglePin(sheet, project));
    const offline = offlineMarkupStore(store, null);
    await offline.loadMarkups("s1", "u1");
    await offline.persistMarkups("s1", "p1", "u1", [testMarkup({ id: "n1", author: "u1" }), testMarkup({ id: "n2" })]);

    let done: Promise<void>;
    act(() => void (done = pins.current!.unpin("s1")));
    const dialog = await screen.findByRole("dialog");
    expect(dialog.textContent).toContain("마크업 2건 · 삭제 1건");
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "그대로 두기" }));
      await done;
    });
    expect(pins.current!.pinnedIds.has("s1")).toBe(true);
    expect(await store.getDirty("s1")).toBeDefined();

    act(() => void (done = pins.current!.unpin("s1")));
    await screen.findByRole("dialog");
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "오프라인 저장 해제" }));
      await done;
    });
    expect(pins.current!.pinnedIds.has("s1")).toBe(false);
  });

  it("calls a kept sheet pending until the application's own files are kept too", async () => {
    let kept: () => void = () => {};
    const { pins } = await mount(undefined, () => new Promise((resolve) => (kept = resolve)));
    await act(() => pins.current!.togglePin(sheet, project));
    expect(pins.current!.pinStatus.get("s1")).toBe("pending");
    await act(async () => kept());
    expect(pins.current!.pinStatus.get("s1")).toBe("complete");
  });

  it("shows only pins of the signed-in user's projects", async () => {
    const { pins } = await mount(new Set(["other"]));
    await act(() => pins.current!.togglePin(sheet, project));
    expect(pins.current!.pins).toEqual([]);
  });

  it("stays not ready without a store", async () => {
    const pins: { current: OfflinePinsValue | null } = { current: null };
    render(
      <ConfirmProvider>
        <OfflinePinsProvider online={false} openStore={async () => null}>
          <Capture into={pins} />
        </OfflinePinsProvider>
      </ConfirmProvider>,
    );
    await act(async () => {});
    expect(pins.current).toMatchObject({ ready: false, online: false });
    await act(() => pins.current!.togglePin(sheet, project));
    expect(pins.current!.pins).toEqual([]);
  });
});
