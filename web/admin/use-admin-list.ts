// One console list: loaded once when the console opens for an operator, with a reload and a
// local row updater for changes made in place.
import { useCallback, useEffect, useRef, useState } from "react";

export interface AdminList<T> {
  rows: T[];
  loading: boolean;
  error: string | null;
  reload: () => Promise<void>;
  update: (change: (rows: T[]) => T[]) => void;
}

export function useAdminList<T>(load: () => Promise<T[]>, enabled: boolean): AdminList<T> {
  const [rows, setRows] = useState<T[]>([]);
  const [loading, setLoading] = useState(enabled);
  const [error, setError] = useState<string | null>(null);
  const loader = useRef(load);
  loader.current = load;
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  const reload = useCallback(async () => {
    setLoading(true);
    try {
      const next = await loader.current();
      if (!live.current) return;
      setRows(next);
      setError(null);
    } catch (failure) {
      if (!live.current) return;
      setRows([]);
      setError(failure instanceof Error && failure.message ? failure.message : "load failed");
    } finally {
      if (live.current) setLoading(false);
    }
  }, []);

  useEffect(() => {
    if (enabled) void reload();
  }, [enabled, reload]);

  return { rows, loading, error, reload, update: setRows };
}

/** One optional board (overview, outbox figures): loaded once, its own fallback on failure. */
export function useAdminBoard<T>(load: () => Promise<T>, fallback: T, enabled: boolean): T {
  const [value, setValue] = useState<T>(fallback);
  const loader = useRef(load);
  loader.current = load;
  useEffect(() => {
    if (!enabled) return;
    let live = true;
    loader.current().then(
      (next) => live && setValue(next),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [enabled]);
  return value;
}
