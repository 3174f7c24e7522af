import { describe, expect, it } from "vitest";
import type { StorageAdapter } from "../../core/offline/storage-adapter";
import { LruCache } from "./lru";
import { RenderGate } from "./render-gate";
import { SheetThumbnailCache, THUMB_PREFIX, THUMB_STORED_KEYS } from "./thumbnails";

function memoryStore(): StorageAdapter & { keys: Map<string, unknown> } {
  const keys = new Map<string, unknown>();
  return {
    keys,
    blobBackend: "idb",
    kvGet: async <T>(key: string) => keys.get(key) as T | undefined,
    kvSet: async (key, value) => void keys.set(key, value),
    kvDelete: async (key) => void keys.delete(key),
    kvList: async (prefix) => [...keys.keys()].filter((k) => k.startsWith(prefix)),
    blobPut: async () => {},
    blobGet: async () => undefined,
    blobDelete: async () => {},
    requestPersistent: async () => false,
    estimate: async () => ({ usageBytes: 0, quotaBytes: 0 }),
  };
}

const sheet = (n: number) => ({ id: `s${n}`, name: `S${n}`, storagePath: `p/s${n}__v1.pdf`, fileType: "pdf", pageCount: 1 });

function deferred() {
  let resolve!: () => void;
  const promise = new Promise<void>((r) => (resolve = r));
  return { promise, resolve };
}

describe("LruCache", () => {
  it("drops the least recently used entry when the 121st arrives", () => {
    const lru = new LruCache<number>(120);
    for (let i = 0; i < 120; i++) lru.set(`k${i}`, i);
    lru.get("k0");
    lru.set("k120", 120);
    expect(lru.size).toBe(120);
    expect(lru.has("k0")).toBe(true);
    expect(lru.has("k1")).toBe(false);
  });
});

describe("RenderGate", () => {
  it("runs three at once and lets the rest in, in the order they came", async () => {
    const gate = new RenderGate(3);
    const order: number[] = [];
    const holds = Array.from({ length: 5 }, deferred);
    const runs = holds.map((hold, i) =>
      gate.run(async () => {
        order.push(i);
        await hold.promise;
      }),
    );
    await Promise.resolve();
    expect(order).toEqual([0, 1, 2]);
    holds[1]!.resolve();
    await runs[1];
    await Promise.resolve();
    expect(order).toEqual([0, 1, 2, 3]);
    for (const hold of holds) hold.resolve();
    await Promise.all(runs);
    expect(order).toEqual([0, 1, 2, 3, 4]);
  });
});

describe("SheetThumbnailCache", () => {
  it("renders once per path for simultaneous callers, then serves from memory and the store", async () => {
    let renders = 0;
    const store = memoryStore();
    const deps = { download: async () => new Blob(["%PDF"]), render: async () => `data:image/jpeg;base64,${++renders}`, store: async () => store };
    const cache = new SheetThumbnailCache(deps);
    const [a, b] = await Promise.all([cache.get(sheet(1)), cache.get(sheet(1))]);
    expect([a, b, renders]).toEqual(["data:image/jpeg;base64,1", "data:image/jpeg;base64,1", 1]);
    expect(await cache.get(sheet(1))).toBe(a);
    expect(await new SheetThumbnailCache(deps).get(sheet(1))).toBe(a);
    expect(renders).toBe(1);
    expect(await cache.get({ ...sheet(2), fileType: "ifc" })).toBeNull();
    expect(await cache.get({ ...sheet(3), storagePath: null })).toBeNull();
  });

  it("prunes the stored thumbnails to 400, dropping the keys that sort first", async () => {
    const store = memoryStore();
    for (let i = 0; i < THUMB_STORED_KEYS; i++) store.keys.set(`${THUMB_PREFIX}p/a${String(i).padStart(3, "0")}`, "data:x");
    store.keys.set("other:key", "kept");
    const cache = new SheetThumbnailCache({ download: async () => new Blob(["%PDF"]), render: async () => "data:image/jpeg;base64,z", store: async () => store });
    await cache.get(sheet(9));
    const kept = [...store.keys.keys()].filter((k) => k.startsWith(THUMB_PREFIX));
    expect(kept).toHaveLength(THUMB_STORED_KEYS);
    expect(store.keys.has(`${THUMB_PREFIX}p/a000`)).toBe(false);
    expect(store.keys.has(`${THUMB_PREFIX}p/s9__v1.pdf`)).toBe(true);
    expect(store.keys.get("other:key")).toBe("kept");
  });

  it("gives null when the render fails and tries again next time", async () => {
    let fail = true;
    const cache = new SheetThumbnailCache({
      download: async () => new Blob(["%PDF"]),
      render: async () => {
        if (fail) throw new Error("broken page");
        return "data:image/jpeg;base64,ok";
      },
    });
    expect(await cache.get(sheet(4))).toBeNull();
    fail = false;
    expect(await cache.get(sheet(4))).toBe("data:image/jpeg;base64,ok");
  });
});
