export type EngineModule = typeof import("./engineModule");

let loading: Promise<EngineModule> | null = null;

/** The engine module, fetched on first use; a failed load may be tried again. */
export function loadEngineModule(): Promise<EngineModule> {
  loading ??= import("./engineModule").catch((error: unknown) => {
    loading = null;
    throw error;
  });
  return loading;
}
