/**
 * A host bridge module, loaded on first use. A module that cannot be loaded, or whose
 * host facility is missing, fails the operation with the given user-facing text.
 */
export async function loadBridge<M, T>(load: () => Promise<M>, pick: (module: M) => T, failure: string): Promise<T> {
  try {
    return pick(await load());
  } catch (cause) {
    throw new Error(failure, { cause });
  }
}
