export type EngineModule = typeof import("./engineModule");
export type HashingModule = typeof import("./hashing");

/** A module fetched on first use and kept; a failed load may be tried again. */
export function onDemand<T>(load: () => Promise<T>): () => Promise<T> {
  let loading: Promise<T> | null = null;
  return () =>
    (loading ??= load().catch((error: unknown) => {
      loading = null;
      throw error;
    }));
}

/** The document engine: opening, rendering and searching drawings. */
export const loadEngineModule: () => Promise<EngineModule> = onDemand(() => import("./engineModule"));

/** Hashes and differences with their WebAssembly engine, loaded only when one is asked for. */
export const loadHashing: () => Promise<HashingModule> = onDemand(() => import("./hashing"));
