// The bell's state: unread count and live rows from mount, the list and titles on opening.
import { useCallback, useEffect, useRef, useState } from "react";
import {
  EMPTY_TITLES, notificationKind, rowTarget, withLiveRow, type NotificationRow, type TitleMaps,
} from "./model";
import * as svc from "./service";

type LoadState = { kind: "idle" | "loading" | "ready" } | { kind: "error"; message: string | null };

function idsOf(rows: readonly NotificationRow[], kind: svc.TitleKind): string[] {
  return rows.flatMap((row) => {
    const target = rowTarget(row);
    return target?.kind === kind ? [target.id] : [];
  });
}

const dmMessageIds = (rows: readonly NotificationRow[]) =>
  rows.flatMap((row) => (notificationKind(row.kind) === "dm" && row.message_id ? [row.message_id] : []));

async function loadAllTitles(rows: readonly NotificationRow[]): Promise<TitleMaps> {
  const [[issue, rfi, submittal, sheet], dm] = await Promise.all([
    Promise.all((["issue", "rfi", "submittal", "sheet"] as const).map((kind) => svc.loadTitles(kind, idsOf(rows, kind)))),
    svc.loadDmPreviews(dmMessageIds(rows)),
  ]);
  return { issue: issue!, rfi: rfi!, submittal: submittal!, sheet: sheet!, dm };
}

function mergeTitles<K extends svc.TitleKind | "dm">(titles: TitleMaps, kind: K, found: TitleMaps[K]): TitleMaps {
  if (found.size === 0) return titles;
  const merged = new Map<string, unknown>([...titles[kind], ...found]);
  return { ...titles, [kind]: merged };
}

export function useBell(active: boolean) {
  const [{ rows, unread }, setList] = useState<{ rows: readonly NotificationRow[]; unread: number }>({
    rows: [],
    unread: 0,
  });
  const [titles, setTitles] = useState<TitleMaps>(EMPTY_TITLES);
  const [load, setLoad] = useState<LoadState>({ kind: "idle" });
  const titlesRef = useRef(titles);
  titlesRef.current = titles;

  useEffect(() => {
    if (!active) return;
    let live = true;
    svc.countUnreadNotifications().then((n) => live && setList((s) => ({ ...s, unread: n })), () => undefined);
    const stop = svc.subscribeNotifications((row) => {
      if (!live) return;
      setList((s) => withLiveRow(s.rows, s.unread, row));
      const [messageId] = dmMessageIds([row]);
      if (messageId) {
        svc.loadDmPreviews([messageId]).then(
          (found) => live && setTitles((current) => mergeTitles(current, "dm", found)),
          () => undefined,
        );
      }
      const target = rowTarget(row);
      if (target && target.kind !== "channel" && !titlesRef.current[target.kind].has(target.id)) {
        const kind = target.kind;
        svc.loadTitles(kind, [target.id]).then(
          (found) => live && setTitles((current) => mergeTitles(current, kind, found)),
          () => undefined,
        );
      }
    });
    return () => {
      live = false;
      stop();
    };
  }, [active]);

  const reload = useCallback(async () => {
    setLoad({ kind: "loading" });
    try {
      const list = await svc.listNotifications(30);
      const found = await loadAllTitles(list);
      setList((s) => ({ ...s, rows: list }));
      setTitles(found);
      setLoad({ kind: "ready" });
    } catch (error) {
      setLoad({ kind: "error", message: error instanceof Error && error.message ? error.message : null });
    }
  }, []);

  const markOneRead = useCallback((row: NotificationRow) => {
    if (row.read_at !== null) return;
    const now = new Date().toISOString();
    setList((s) => ({
      rows: s.rows.map((r) => (r.id === row.id ? { ...r, read_at: now } : r)),
      unread: Math.max(0, s.unread - 1),
    }));
    svc.markNotificationsRead([row.id]).catch(() => undefined);
  }, []);

  const markAllRead = useCallback(() => {
    const now = new Date().toISOString();
    setList((s) => ({ rows: s.rows.map((r) => (r.read_at === null ? { ...r, read_at: now } : r)), unread: 0 }));
    svc.markAllNotificationsRead().catch(() => undefined);
  }, []);

  return { rows, unread, titles, load, reload, markOneRead, markAllRead };
}
