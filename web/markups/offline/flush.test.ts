import { IDBFactory } from "fake-indexeddb";
import { describe, expect, it } from "vitest";
import { createStorageAdapter } from "../../core/offline/storage-adapter";
import { baselineEntries, buildMarkupBaseline } from "../baseline";
import type { Markup } from "../markup";
import { testMarkup } from "../testMarkup";
import { flushDirtySheets, flushNotice, flushSheet, type FlushDeps } from "./flush";
import { offlineMarkupStore } from "./offlineMarkups";
import { createOfflinePinStore, type OfflinePinStore } from "./pinStore";

const at = (ms: number) => new Date(ms);
const mk = (id: string, updated: number, fields: Partial<Markup> = {}) => testMarkup({ id, author: "u1", updatedAt: at(updated), ...fields });
// Without Web Locks the page's own chain serialises; tests use it explicitly.
const NO_LOCKS = null;

async function pinnedStore(server: Markup[], idb = new IDBFactory()): Promise<OfflinePinStore> {
  const store = createOfflinePinStore(await createStorageAdapter({ idb, opfsRoot: null }));
  await store.pinSheet({ id: "s1", name: "평면도" }, { id: "p1", name: "현장" }, {
    downloadFile: async () => new Blob([new Uint8Array([1])]),
    loadMarkups: async () => server,
  });
  return store;
}

type Step = "persist-before" | "persist-after" | "list" | "cache";

function fakeServer(initial: Markup[]) {
  const rows = new Map(initial.map((m) => [m.id, { markup: m, deleted: false }]));
  const failing = new Set<Step>();
  const fail = (step: Step) => {
    if (failing.delete(step)) throw new Error(`lost at ${step}`);
  };
  return {
    failing,
    live: () => [...rows.values()].filter((r) => !r.deleted).map((r) => r.markup),
    async persistMarkups(_sheet: string, _project: string, upserts: Markup[], _user: string, deletes: string[]) {
      fail("persist-before");
      for (const m of upserts) rows.set(m.id, { markup: m, deleted: false });
      for (const id of deletes) if (rows.has(id)) rows.get(id)!.deleted = true;
      fail("persist-after");
      return { upserted: upserts.length, softDeleted: deletes.length };
    },
    async listMarkups() {
      fail("list");
      return [...rows.values()].filter((r) => !r.deleted).map((r) => r.markup);
    },
    fail,
  };
}

function depsOf(store: OfflinePinStore, server: ReturnType<typeof fakeServer>, userId = "u1"): FlushDeps {
  return {
    currentUserId: userId,
    loadBaseline: store.loadBaseline,
    loadTombstones: store.loadTombstones,
    getDirty: store.getDirty,
    getCachedMarkups: store.getCachedMarkups,
    persistMarkups: server.persistMarkups,
    listMarkups: server.listMarkups,
    finishSync: async (sheetId, markups, entries) => {
      server.fail("cache");
      await store.finishSync(sheetId, markups, entries);
    },
    locks: NO_LOCKS,
  };
}

async function offlineEdit(store: OfflinePinStore, own: Markup[]) {
  const offline = offlineMarkupStore(store, NO_LOCKS);
  await offline.loadMarkups("s1", "u1");
  return offline.persistMarkups("s1", "p1", "u1", own);
}

describe("flushSheet", () => {
  it("sends the offline edits once, then clears the sync state", async () => {
    const start = [mk("keep", 1), mk("edit", 1), mk("gone", 1), mk("theirs", 1, { author: "u2" })];
    const server = fakeServer(start);
    const store = await pinnedStore(start);
    // What the device alone holds: the change, the new markup and the deletion.
    expect(await offlineEdit(store, [mk("keep", 1), mk("edit", 5), mk("new", 5)])).toEqual({ devicePending: 3 });
    expect(await store.loadTombstones("s1")).toEqual(["gone"]);

    const result = await flushSheet("s1", depsOf(store, server));
    expect(result).toEqual({ sheetId: "s1", status: "flushed", upserted: 2, softDeleted: 1 });
    expect(server.live().map((m) => m.id).sort()).toEqual(["edit", "keep", "new", "theirs"]);
    expect(await store.getDirty("s1")).toBeUndefined();
    expect(await store.loadTombstones("s1")).toEqual([]);
    expect((await store.loadBaseline("s1"))!.map(([id]) => id).sort()).toEqual(["edit", "keep", "new"]);
    expect(await flushSheet("s1", depsOf(store, server))).toEqual({ sheetId: "s1", status: "not-dirty" });
  });

  it.each<Step>(["persist-before", "persist-after", "list", "cache"])(
    "keeps everything when interrupted at %s and converges on the next attempt",
    async (step) => {
      const start = [mk("edit", 1), mk("gone", 1)];
      const server = fakeServer(start);
      const store = await pinnedStore(start);
      await offlineEdit(store, [mk("edit", 7), mk("new", 7)]);
      server.failing.add(step);
      const failed = await flushSheet("s1", depsOf(store, server));
      expect(failed).toMatchObject({ status: "error", preserved: true, error: `lost at ${step}` });
      expect(await store.getDirty("s1")).toBeDefined();
      expect(await store.loadTombstones("s1")).toEqual(["gone"]);

      expect(await flushSheet("s1", depsOf(store, server))).toMatchObject({ status: "flushed" });
      expect(server.live().map((m) => [m.id, m.updatedAt.valueOf()])).toEqual([
        ["edit", 7],
        ["new", 7],
      ]);
      expect(await store.getDirty("s1")).toBeUndefined();
    },
  );

  it("neither sends nor clears another account's edits, and says so", async () => {
    const server = fakeServer([mk("a", 1)]);
    const store = await pinnedStore(server.live());
    await offlineEdit(store, [mk("a", 2)]);
    const [result] = await flushDirtySheets(depsOf(store, server, "u2"), ["s1"]);
    expect(result).toEqual({ sheetId: "s1", status: "user-mismatch", preserved: true });
    expect(server.live()[0]!.updatedAt.valueOf()).toBe(1);
    expect(await store.getDirty("s1")).toMatchObject({ userId: "u1" });
    expect(flushNotice([result!, { sheetId: "s2", status: "error", preserved: true }])).toEqual({ key: "sh_offline_foreign", n: 2 });
    expect(flushNotice([{ sheetId: "s2", status: "rls-rejected", preserved: true }])).toEqual({ key: "sh_offline_sync_fail", n: 1 });
    expect(flushNotice([{ sheetId: "s2", status: "flushed" }])).toBeNull();
  });

  it("ends noop and resets the baseline when nothing differs", async () => {
    const server = fakeServer([mk("a", 1)]);
    const store = await pinnedStore(server.live());
    await offlineEdit(store, [mk("a", 1)]);
    await store.saveBaseline("s1", [["stale", 3], ["a", 1]]);
    await store.saveTombstones("s1", []);
    expect(await flushSheet("s1", depsOf(store, server))).toEqual({ sheetId: "s1", status: "noop" });
    expect(await store.loadBaseline("s1")).toEqual(baselineEntries(buildMarkupBaseline([mk("a", 1)])));
    expect(await store.getDirty("s1")).toBeUndefined();
  });

  it("keeps the edits when the backend accepts fewer rows than sent", async () => {
    const server = fakeServer([]);
    const store = await pinnedStore([]);
    await offlineEdit(store, [mk("a", 2), mk("b", 2)]);
    const deps = { ...depsOf(store, server), persistMarkups: async () => ({ upserted: 1, softDeleted: 0 }) };
    expect(await flushSheet("s1", deps)).toEqual({ sheetId: "s1", status: "rls-rejected", preserved: true, upserted: 1, softDeleted: 0 });
    expect(await store.getDirty("s1")).toBeDefined();
  });
});

describe("offline saves of two tabs", () => {
  async function twoTabs(start: Markup[]) {
    const idb = new IDBFactory();
    const server = fakeServer(start);
    const first = await pinnedStore(start, idb);
    const second = createOfflinePinStore(await createStorageAdapter({ idb, opfsRoot: null }));
    const tabs = [offlineMarkupStore(first, NO_LOCKS), offlineMarkupStore(second, NO_LOCKS)] as const;
    for (const tab of tabs) await tab.loadMarkups("s1", "u1");
    return { server, store: first, tabs };
  }

  it("merge into one cache: each tab's new markups, changes and deletions survive the other's save", async () => {
    const { server, store, tabs } = await twoTabs([mk("a", 1), mk("b", 1), mk("c", 1), mk("d", 1), mk("e", 1)]);
    // Tab 1 adds t1, changes a and e, deletes b; tab 2 adds t2, changes c, deletes a (changed in
    // tab 1) and still holds its unchanged copy of e.
    await tabs[0].persistMarkups("s1", "p1", "u1", [mk("a", 5), mk("c", 1), mk("d", 1), mk("e", 5), mk("t1", 5)]);
    await tabs[1].persistMarkups("s1", "p1", "u1", [mk("b", 1), mk("c", 6), mk("d", 1), mk("e", 1), mk("t2", 6)]);
    // Tab 1 saves again: what it wrote last is no longer the cache.
    const last = await tabs[0].persistMarkups("s1", "p1", "u1", [mk("a", 5), mk("c", 1), mk("d", 1), mk("e", 5), mk("t1", 5)]);
    // Counted over the merged cache, both tabs' edits: what the flush below sends.
    expect(last).toEqual({ devicePending: 6 });

    const cached = (await store.getCachedMarkups("s1"))!.map((m): [string, number] => [m.id, m.updatedAt.valueOf()]);
    // b, deleted in tab 1, is only a stale copy in tab 2's list: the deletion stands; so does e's change.
    expect(new Map(cached)).toEqual(new Map([["a", 5], ["c", 6], ["d", 1], ["e", 5], ["t1", 5], ["t2", 6]]));
    expect(await flushSheet("s1", depsOf(store, server))).toMatchObject({ status: "flushed", upserted: 5, softDeleted: 1 });
    expect(server.live().map((m) => m.id).sort()).toEqual(["a", "c", "d", "e", "t1", "t2"]);
  });

  it("sends nothing for a markup made and deleted offline, and no tombstone outside the baseline", async () => {
    const { server, store, tabs } = await twoTabs([mk("a", 1)]);
    await tabs[0].persistMarkups("s1", "p1", "u1", [mk("a", 1), mk("tmp", 3)]);
    expect(await tabs[0].persistMarkups("s1", "p1", "u1", [mk("a", 1)])).toEqual({ devicePending: 0 });
    expect(await store.loadTombstones("s1")).toEqual([]);
    const deps = depsOf(store, server);
    const sent: string[][] = [];
    const result = await flushSheet("s1", { ...deps, persistMarkups: async (...args) => (sent.push(args[2].map((m) => m.id)), deps.persistMarkups(...args)) });
    expect([result.status, sent]).toEqual(["noop", []]);
  });

  it("a deletion offline counts in a tab that loaded the sheet before it was pinned", async () => {
    const start = [mk("a", 1), mk("b", 1)];
    const idb = new IDBFactory();
    const early = offlineMarkupStore(createOfflinePinStore(await createStorageAdapter({ idb, opfsRoot: null })), NO_LOCKS);
    await early.rememberLoaded!("s1", start, "u1");
    const store = await pinnedStore(start, idb);
    await early.persistMarkups("s1", "p1", "u1", [mk("a", 1)]);
    expect(await store.loadTombstones("s1")).toEqual(["b"]);
    expect((await store.getCachedMarkups("s1"))!.map((m) => m.id)).toEqual(["a"]);
  });

  it("an online load leaves a dirty sheet's cache and baseline alone", async () => {
    const server = fakeServer([mk("a", 1)]);
    const store = await pinnedStore(server.live());
    await offlineEdit(store, [mk("a", 4)]);
    const before = await store.loadBaseline("s1");
    await offlineMarkupStore(store, NO_LOCKS).rememberLoaded!("s1", [mk("a", 1)], "u1");
    expect((await store.getCachedMarkups("s1"))![0]!.updatedAt.valueOf()).toBe(4);
    expect(await store.loadBaseline("s1")).toEqual(before);
  });
});
