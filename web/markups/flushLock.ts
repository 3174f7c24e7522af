// One save of a sheet at a time: across the origin's tabs through Web Locks, within the page
// otherwise. The online save, auto-share and the offline flush all take this lock; survey
// drafts take the same kind of lock under their own names.
export interface LockManagerLike {
  request<T>(name: string, options: { mode: "exclusive" }, task: () => Promise<T>): Promise<T>;
}

const chains = new Map<string, Promise<unknown>>();

function pageLocks(): LockManagerLike | undefined {
  const locks = (globalThis.navigator as { locks?: unknown } | undefined)?.locks;
  return isLockManager(locks) ? locks : undefined;
}

function isLockManager(value: unknown): value is LockManagerLike {
  return typeof value === "object" && value !== null && typeof (value as LockManagerLike).request === "function";
}

export const flushLockName = (sheetId: string) => `nv-flush:${sheetId}`;

export function flushLock<T>(sheetId: string, task: () => Promise<T>, locks: unknown = pageLocks()): Promise<T> {
  return namedLock(flushLockName(sheetId), task, locks);
}

/** The same exclusive lock under any name, for other records saved from several tabs. */
export function namedLock<T>(name: string, task: () => Promise<T>, locks: unknown = pageLocks()): Promise<T> {
  if (isLockManager(locks)) return locks.request(name, { mode: "exclusive" }, task);
  const previous = chains.get(name) ?? Promise.resolve();
  // The tail never fails, so the next task waits for this one whether it succeeds or fails.
  const result = previous.then(() => task());
  const tail = result.then(
    () => undefined,
    () => undefined,
  );
  chains.set(name, tail);
  void tail.then(() => {
    if (chains.get(name) === tail) chains.delete(name);
  });
  return result;
}

/** Lock names with a task queued or running in this page's fallback chain. */
export function pendingFallbackLocks(): string[] {
  return [...chains.keys()];
}
