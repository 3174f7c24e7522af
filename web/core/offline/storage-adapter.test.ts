import { IDBFactory } from "fake-indexeddb";
import { describe, expect, it } from "vitest";
import { createStorageAdapter } from "./storage-adapter";

interface FakeOptions {
  writable?: boolean;
  corrupt?: boolean;
  hang?: boolean;
}

// A small in-memory private file system: directories of named files.
function fakeRoot(options: FakeOptions = {}) {
  const files = new Map<string, Uint8Array>();
  const notFound = () => new DOMException("missing", "NotFoundError");
  const directory = {
    async getFileHandle(name: string, opts?: { create?: boolean }) {
      if (!files.has(name) && !opts?.create) throw notFound();
      if (!files.has(name)) files.set(name, new Uint8Array());
      return {
        async getFile() {
          const data = files.get(name);
          if (!data) throw notFound();
          const out = options.corrupt ? data.map((b) => b ^ 1) : data;
          return new Blob([out.slice()]);
        },
        ...(options.writable === false
          ? {}
          : {
              async createWritable() {
                const chunks: Uint8Array[] = [];
                return {
                  async write(bytes: Uint8Array) {
                    chunks.push(bytes);
                  },
                  async close() {
                    files.set(name, new Uint8Array(chunks.flatMap((c) => [...c])));
                  },
                  async abort() {},
                };
              },
            }),
      };
    },
    async removeEntry(name: string) {
      if (!files.delete(name)) throw notFound();
    },
  };
  const root = {
    getDirectoryHandle: (name: string) =>
      options.hang ? new Promise(() => {}) : name === "norvane-blobs" ? Promise.resolve(directory) : Promise.reject(notFound()),
  };
  return { root: root as unknown as FileSystemDirectoryHandle, files };
}

const open = (opfsRoot: FileSystemDirectoryHandle | null, probeTimeoutMs = 2000) =>
  createStorageAdapter({ idb: new IDBFactory(), opfsRoot, probeTimeoutMs });

describe("createStorageAdapter", () => {
  it("keeps key/value records and lists keys by plain prefix in ascending order", async () => {
    const store = await open(null);
    await store.kvSet("pin:b", { n: 2 });
    await store.kvSet("pin:a", [1]);
    await store.kvSet("pinx", 0);
    await store.kvSet("mk:1", "x");
    await store.kvSet(7 as unknown as string, "number key");
    expect(await store.kvList("pin:")).toEqual(["pin:a", "pin:b"]);
    expect(await store.kvGet("pin:b")).toEqual({ n: 2 });
    await store.kvDelete("pin:b");
    expect(await store.kvGet("pin:b")).toBeUndefined();
  });

  it.each([
    ["a working private file system", fakeRoot(), "opfs"],
    ["no private file system", null, "idb"],
    ["files that cannot be opened for writing", fakeRoot({ writable: false }), "idb"],
    ["a file system that returns other bytes", fakeRoot({ corrupt: true }), "idb"],
    ["a probe that never answers", fakeRoot({ hang: true }), "idb"],
  ])("with %s, blobs go to %s and round-trip", async (_name, fake, backend) => {
    const store = await open(fake && fake.root, 50);
    expect(store.blobBackend).toBe(backend);
    expect(await store.blobGet("never-written")).toBeUndefined();
    await store.blobPut("sheet:1/원본.pdf", new Uint8Array([1, 2, 3]));
    expect([...((await store.blobGet("sheet:1/원본.pdf")) ?? [])]).toEqual([1, 2, 3]);
    await store.blobDelete("sheet:1/원본.pdf");
    await store.blobDelete("sheet:1/원본.pdf");
    expect(await store.blobGet("sheet:1/원본.pdf")).toBeUndefined();
  });

  it("leaves no probe file behind and names files by the encoded key", async () => {
    const fake = fakeRoot();
    const store = await open(fake.root);
    await store.blobPut("a/b c", new Uint8Array([5]));
    expect([...fake.files.keys()]).toEqual([`b_${encodeURIComponent("a/b c")}`]);
  });

  it("refuses to start without IndexedDB", async () => {
    const original = globalThis.indexedDB;
    Object.defineProperty(globalThis, "indexedDB", { value: undefined, configurable: true });
    try {
      await expect(createStorageAdapter({ opfsRoot: null })).rejects.toThrow(/IndexedDB를 사용할 수 없는 환경/);
    } finally {
      Object.defineProperty(globalThis, "indexedDB", { value: original, configurable: true });
    }
  });
});

describe("storageOpener", () => {
  it("opens once, and keeps a failed open as no store", async () => {
    const { storageOpener } = await import("./open-once");
    const open = storageOpener("pins", { idb: new IDBFactory(), opfsRoot: null });
    const first = await open();
    expect(first).not.toBeNull();
    expect(await open()).toBe(first);
    const broken = storageOpener("survey", { idb: { open: () => { throw new Error("denied"); } } as unknown as IDBFactory });
    expect(await broken()).toBeNull();
  });
});
