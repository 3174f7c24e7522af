import { IDBFactory } from "fake-indexeddb";
import { describe, expect, it, vi } from "vitest";
import { createStorageAdapter } from "../../core/offline/storage-adapter";
import { createMarkupCallbacks, type MarkupSheetContext } from "../callbacks";
import type { Markup } from "../markup";
import type { MarkupService } from "../service/markupService";
import { testMarkup } from "../testMarkup";
import { pageOfflineMarkups } from "./pageOffline";
import { createOfflinePinStore, type OfflinePinStore } from "./pinStore";

const mk = (id: string, updated: number) => testMarkup({ id, author: "u1", updatedAt: new Date(updated) });
const stamps = (list: readonly Markup[] | undefined) => (list ?? []).map((m) => `${m.id}@${m.updatedAt.valueOf()}`).sort();
const NO_LOCKS = null;

function fakeService(initial: Markup[]) {
  const rows = new Map(initial.map((m) => [m.id, m]));
  const service = {
    persistMarkups: vi.fn(async (_s: string, _p: string, upserts: readonly Markup[], _u: unknown, deletes: readonly string[]) => {
      for (const m of upserts) rows.set(m.id, m);
      for (const id of deletes) rows.delete(id);
      return { upserted: upserts.length, softDeleted: deletes.length, upsertedIds: upserts.map((m) => m.id) };
    }),
    listMarkups: vi.fn(async () => [...rows.values()]),
  };
  return { service, asService: service as unknown as MarkupService, rows };
}

async function offlineEdited(server: Markup[]) {
  const store = createOfflinePinStore(await createStorageAdapter({ idb: new IDBFactory(), opfsRoot: null }));
  await store.pinSheet({ id: "s1", name: "1층 평면도" }, { id: "p1", name: "현장" }, {
    downloadFile: async () => new Blob([new Uint8Array([1])]),
    loadMarkups: async () => server,
  });
  const context: MarkupSheetContext = { currentSheetId: "s1", viewedSheetId: "s1", projectId: "p1", userId: "u1", online: false };
  return { store, context };
}

function callbacksOver(store: OfflinePinStore, context: MarkupSheetContext, service: MarkupService, onFlushPreserved = vi.fn()) {
  const callbacks = createMarkupCallbacks({
    getContext: () => context,
    service,
    offline: pageOfflineMarkups(async () => store, NO_LOCKS),
    locks: NO_LOCKS,
    onFlushPreserved,
  });
  return { callbacks, onFlushPreserved };
}

describe("the shell's offline markup steps", () => {
  it("saves offline into the pin, and an online open sends those edits before it lists", async () => {
    const server = fakeService([mk("a", 1), mk("gone", 1)]);
    const { store, context } = await offlineEdited([...server.rows.values()]);
    const { callbacks } = callbacksOver(store, context, server.asService);
    expect(stamps(await callbacks.onLoadMarkups())).toEqual(["a@1", "gone@1"]);
    await callbacks.onPersistOfflineMarkups([mk("a", 5), mk("new", 5)], ["a", "gone"]);
    expect(await store.getDirty("s1")).toMatchObject({ projectId: "p1", userId: "u1" });
    expect(server.service.persistMarkups).not.toHaveBeenCalled();

    context.online = true;
    expect(stamps(await callbacks.onLoadMarkups())).toEqual(["a@5", "new@5"]);
    expect(server.service.persistMarkups).toHaveBeenCalledTimes(1);
    expect(await store.getDirty("s1")).toBeUndefined();
    expect(await store.loadTombstones("s1")).toEqual([]);
    await vi.waitFor(async () => expect(stamps(await store.getCachedMarkups("s1"))).toEqual(["a@5", "new@5"]));
  });

  it("a failed flush before the open keeps the edits on the device and is told", async () => {
    const server = fakeService([mk("a", 1)]);
    const { store, context } = await offlineEdited([...server.rows.values()]);
    const { callbacks, onFlushPreserved } = callbacksOver(store, context, server.asService);
    await callbacks.onLoadMarkups();
    await callbacks.onPersistOfflineMarkups([mk("a", 9)], ["a"]);
    server.service.persistMarkups.mockRejectedValueOnce(new Error("connection dropped"));

    context.online = true;
    expect(stamps(await callbacks.onLoadMarkups())).toEqual(["a@1"]);
    expect(onFlushPreserved).toHaveBeenCalledWith(expect.objectContaining({ status: "error", preserved: true, error: "connection dropped" }));
    // The server's older list never replaces the unsent edit.
    await new Promise((done) => setTimeout(done, 20));
    expect(stamps(await store.getCachedMarkups("s1"))).toEqual(["a@9"]);
    expect(await store.getDirty("s1")).toBeDefined();
  });

  it("without an offline store loads nothing offline and keeps nothing", async () => {
    const offline = pageOfflineMarkups(async () => null);
    expect(await offline.loadMarkups("s1", "u1")).toEqual([]);
    expect(await offline.persistMarkups("s1", "p1", "u1", [mk("a", 1)])).toBeUndefined();
    expect(await offline.flushIfDirty!("s1", "u1", fakeService([]).asService)).toBeNull();
  });
});
