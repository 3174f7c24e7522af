// An offline store in memory, for the survey's tests: what one page's IndexedDB would hold.
import type { TransactionalStorageAdapter } from "../../core/offline/storage-adapter";

export function memoryAdapter(): TransactionalStorageAdapter {
  const kv = new Map<string, unknown>();
  const blobs = new Map<string, Uint8Array>();
  return {
    blobBackend: "idb",
    kvGet: async <T,>(k: string) => structuredClone(kv.get(k)) as T | undefined,
    kvSet: async (k, v) => void kv.set(k, structuredClone(v)),
    kvDelete: async (k) => void kv.delete(k),
    kvList: async (prefix) => [...kv.keys()].filter((k) => k.startsWith(prefix)),
    blobPut: async (k, b) => void blobs.set(k, b),
    blobGet: async (k) => blobs.get(k),
    blobDelete: async (k) => void blobs.delete(k),
    requestPersistent: async () => true,
    estimate: async () => ({ usageBytes: 0, quotaBytes: 0 }),
    kvWrite: async (puts, deletes = []) => {
      for (const [k, v] of puts) kv.set(k, v);
      for (const k of deletes) kv.delete(k);
    },
  };
}
