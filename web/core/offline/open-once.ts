import { diagWarn } from "../diag/log";
import { createStorageAdapter, type StorageAdapterOptions, type TransactionalStorageAdapter } from "./storage-adapter";

/**
 * A consumer's lazily opened offline store: opened on first use and kept; a failed open
 * is kept as no store (null), logged under the consumer's area tag, and the consumer
 * then works without persistence.
 */
export function storageOpener(tag: string, options?: StorageAdapterOptions): () => Promise<TransactionalStorageAdapter | null> {
  let opening: Promise<TransactionalStorageAdapter | null> | undefined;
  return () =>
    (opening ??= createStorageAdapter(options).catch((error: unknown) => {
      diagWarn(tag, "offline store unavailable", { reason: error instanceof Error ? error.message : String(error) });
      return null;
    }));
}
