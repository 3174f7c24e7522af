// The offline store every consumer builds its key space on: key/value records and blobs
// in IndexedDB, blobs on the private file system when a probe shows that it works.
import { BLOB_STORE, KV_STORE, openDatabase, runRequest } from "./idb";
import { probeOpfs, withTimeout, type BlobStore } from "./opfs";

export interface StorageEstimate {
  usageBytes: number;
  quotaBytes: number;
}

export interface StorageAdapter {
  readonly blobBackend: "opfs" | "idb";
  kvGet<T = unknown>(key: string): Promise<T | undefined>;
  kvSet(key: string, value: unknown): Promise<void>;
  kvDelete(key: string): Promise<void>;
  kvList(prefix: string): Promise<string[]>;
  blobPut(key: string, bytes: Uint8Array): Promise<void>;
  blobGet(key: string): Promise<Uint8Array | undefined>;
  blobDelete(key: string): Promise<void>;
  requestPersistent(): Promise<boolean>;
  estimate(): Promise<StorageEstimate>;
}

/** The opened store, which can also write several keys in one transaction. */
export interface TransactionalStorageAdapter extends StorageAdapter {
  /** Several puts and deletes in one transaction: all of them land, or none. */
  kvWrite(puts: ReadonlyArray<readonly [string, unknown]>, deletes?: readonly string[]): Promise<void>;
}

export interface StorageAdapterOptions {
  idb?: IDBFactory;
  dbName?: string;
  /** A directory to use; null disables the private file system; absent discovers it. */
  opfsRoot?: FileSystemDirectoryHandle | null;
  probeTimeoutMs?: number;
}

async function discoverRoot(): Promise<FileSystemDirectoryHandle | null> {
  if (typeof window === "undefined" || !window.isSecureContext) return null;
  const storage = navigator.storage as StorageManager | undefined;
  return typeof storage?.getDirectory === "function" ? storage.getDirectory() : null;
}

function idbBlobStore(db: IDBDatabase): BlobStore {
  return {
    put: async (key, bytes) => void (await runRequest(db, BLOB_STORE, "readwrite", (s) => s.put(bytes.slice(), key))),
    get: async (key) => {
      const value: unknown = await runRequest(db, BLOB_STORE, "readonly", (s) => s.get(key));
      if (value === undefined) return undefined;
      if (value instanceof Uint8Array) return value;
      if (value instanceof ArrayBuffer) return new Uint8Array(value);
      if (value instanceof Blob) return new Uint8Array(await value.arrayBuffer());
      return undefined;
    },
    delete: async (key) => void (await runRequest(db, BLOB_STORE, "readwrite", (s) => s.delete(key))),
  };
}

export async function createStorageAdapter(options: StorageAdapterOptions = {}): Promise<TransactionalStorageAdapter> {
  const idb = options.idb ?? (typeof indexedDB === "undefined" ? undefined : indexedDB);
  if (!idb) throw new Error("IndexedDB를 사용할 수 없는 환경입니다 — 오프라인 저장소를 초기화할 수 없습니다");
  const db = await openDatabase(idb, options.dbName ?? "norvane-offline");
  const limit = options.probeTimeoutMs ?? 2000;

  let opfs: BlobStore | undefined;
  try {
    const root =
      options.opfsRoot !== undefined ? options.opfsRoot : await withTimeout(discoverRoot(), limit, "OPFS 루트 열기");
    if (root) opfs = await probeOpfs(root, limit);
  } catch {
    opfs = undefined;
  }
  const blobs = opfs ?? idbBlobStore(db);

  return {
    blobBackend: opfs ? "opfs" : "idb",
    kvGet: <T>(key: string) => runRequest(db, KV_STORE, "readonly", (s) => s.get(key)) as Promise<T | undefined>,
    kvSet: async (key, value) => void (await runRequest(db, KV_STORE, "readwrite", (s) => s.put(value, key))),
    kvDelete: async (key) => void (await runRequest(db, KV_STORE, "readwrite", (s) => s.delete(key))),
    kvList: async (prefix) => {
      const keys = await runRequest(db, KV_STORE, "readonly", (s) => s.getAllKeys());
      return keys.filter((k): k is string => typeof k === "string" && k.startsWith(prefix)).sort();
    },
    kvWrite: async (puts, deletes = []) =>
      void (await runRequest(db, KV_STORE, "readwrite", (s) => {
        let last: IDBRequest = s.count();
        for (const [key, value] of puts) last = s.put(value, key);
        for (const key of deletes) last = s.delete(key);
        return last;
      })),
    blobPut: (key, bytes) => blobs.put(key, bytes),
    blobGet: (key) => blobs.get(key),
    blobDelete: (key) => blobs.delete(key),
    requestPersistent: async () => {
      try {
        return typeof navigator.storage?.persist === "function" ? await navigator.storage.persist() : false;
      } catch {
        return false;
      }
    },
    estimate: async () => {
      try {
        const e = typeof navigator.storage?.estimate === "function" ? await navigator.storage.estimate() : undefined;
        return { usageBytes: e?.usage ?? 0, quotaBytes: e?.quota ?? 0 };
      } catch {
        return { usageBytes: 0, quotaBytes: 0 };
      }
    },
  };
}
