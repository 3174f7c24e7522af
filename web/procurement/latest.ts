// Searches that may answer out of order: only the answer of the latest request is used.
import { useEffect, useRef, useState } from "react";

/** Each call of `run` supersedes the earlier ones; a superseded answer resolves to `stale`. */
export function latestWins() {
  let current = 0;
  return {
    async run<T>(work: () => Promise<T>): Promise<{ stale: true } | { stale: false; value: T }> {
      const ticket = ++current;
      const value = await work();
      return ticket === current ? { stale: false, value } : { stale: true };
    },
    cancel() {
      current++;
    },
  };
}

export function useLatestWins() {
  const ref = useRef<ReturnType<typeof latestWins> | null>(null);
  ref.current ??= latestWins();
  useEffect(() => () => ref.current?.cancel(), []);
  return ref.current;
}

/** The value, applied `delay` ms after its last change. */
export function useDebouncedValue<T>(value: T, delay = 300): T {
  const [applied, setApplied] = useState(value);
  useEffect(() => {
    const timer = setTimeout(() => setApplied(value), delay);
    return () => clearTimeout(timer);
  }, [value, delay]);
  return applied;
}
