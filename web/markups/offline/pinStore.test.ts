import { IDBFactory } from "fake-indexeddb";
import { describe, expect, it, vi } from "vitest";
import { createStorageAdapter } from "../../core/offline/storage-adapter";
import { testMarkup } from "../testMarkup";
import { NO_DOWNLOAD_PATH, createOfflinePinStore, pinKey } from "./pinStore";

async function freshStore(idb = new IDBFactory()) {
  return createOfflinePinStore(await createStorageAdapter({ idb, opfsRoot: null }));
}

const sheet = { id: "s1", code: "A-101", name: "평면도" };
const project = { id: "p1", name: "현장" };
const file = (): Blob => new Blob([new Uint8Array([1, 2, 3, 4])]);
const markups = [testMarkup({ id: "m1" }), testMarkup({ id: "m2", author: "u1" })];

describe("pinSheet", () => {
  it.each([
    ["a downloaded file and its markups", file, async () => markups, { status: "complete", pdfBytes: 4, markupCount: 2, markupsCached: true }, true, true],
    ["markups that cannot be listed", file, async () => Promise.reject(new Error("down")), { status: "complete", markupCount: 0, markupsCached: false }, true, false],
    ["no file to download", (): Blob | null => null, async () => markups, { status: "error", error: NO_DOWNLOAD_PATH, pdfBytes: 0 }, false, false],
  ] as const)("with %s", async (_, download, loadMarkups, record, hasBlob, complete) => {
    const store = await freshStore();
    const pin = await store.pinSheet(sheet, project, { downloadFile: async () => download(), loadMarkups });
    expect(pin).toMatchObject({ schema: 1, sheetId: "s1", projectName: "현장", code: "A-101", ...record });
    expect(await store.getPin("s1")).toEqual(pin);
    expect((await store.getCachedPdf("s1")) !== undefined).toBe(hasBlob);
    expect(await store.isPinComplete("s1")).toBe(complete);
    expect(await store.getCachedSheetMeta("s1")).toEqual(sheet);
  });

  it("keeps no blob when storing the markups fails after the download", async () => {
    const store = await freshStore();
    const pin = await store.pinSheet(sheet, project, {
      downloadFile: async () => file(),
      loadMarkups: async () => [{ ...testMarkup(), payload: { f: () => 1 } } as never],
    });
    expect(pin.status).toBe("error");
    expect(await store.getCachedPdf("s1")).toBeUndefined();
  });
});

describe("the pin store", () => {
  it("sees no record of another schema, lists newest first and unpins every entry", async () => {
    const store = await freshStore();
    await store.adapter.kvSet(pinKey("old"), { schema: 2, sheetId: "old", pinnedAt: 9e12 });
    await store.adapter.kvSet(pinKey("bad"), { schema: 1, sheetId: 7 });
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(1000);
    await store.pinSheet(sheet, project, { downloadFile: async () => file(), loadMarkups: async () => markups });
    vi.setSystemTime(2000);
    await store.pinSheet({ ...sheet, id: "s2" }, project, { downloadFile: async () => file(), loadMarkups: async () => [] });
    vi.useRealTimers();
    expect((await store.listPins()).map((p) => p.sheetId)).toEqual(["s2", "s1"]);
    expect(await store.isPinned("old")).toBe(false);
    expect((await store.usage()).pinnedCount).toBe(2);

    await store.saveBaseline("s1", [["m1", 1]]);
    await store.saveTombstones("s1", ["m9"]);
    await store.markDirty("s1", "p1", "u1");
    await store.unpinSheet("s1");
    const left = await Promise.all(["pin:", "mk:", "meta:", "base:", "tomb:", "dirty:"].map((p) => store.adapter.kvList(`${p}s1`)));
    expect(left.flat()).toEqual([]);
    expect(await store.getCachedPdf("s1")).toBeUndefined();
    expect(await store.loadTombstones("s1")).toEqual([]);
  });

  it("caches markups only for a pinned sheet and keeps the count in the record", async () => {
    const store = await freshStore();
    await store.cacheMarkupsIfPinned("s1", markups);
    expect(await store.getCachedMarkups("s1")).toBeUndefined();
    await store.pinSheet(sheet, project, { downloadFile: async () => file(), loadMarkups: async () => [] });
    await store.cacheMarkupsIfPinned("s1", markups);
    expect((await store.getPin("s1"))!.markupCount).toBe(2);
    expect(await store.getCachedMarkups("s1")).toHaveLength(2);
  });
});
