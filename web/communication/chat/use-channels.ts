// The chat panel's channel lists, the selected channel and the unread badges.
import { useCallback, useEffect, useRef, useState } from "react";
import { listChannels, listDmChannels, listRecentProjectMessages, loadLastReads, type Channel } from "./service";
import { subscribeProjectMessages } from "./subscriptions";
import { unreadCounts } from "./model";

const message = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function useChannels(projectId: string, meId: string, onError: (text: string) => void) {
  const [channels, setChannels] = useState<Channel[]>([]);
  const [dms, setDms] = useState<Channel[]>([]);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [unread, setUnread] = useState<ReadonlyMap<string, number>>(new Map());
  const selected = useRef<string | null>(null);
  selected.current = selectedId;
  const known = useRef<ReadonlySet<string>>(new Set());
  known.current = new Set([...channels, ...dms].map((c) => c.id));

  const recount = useCallback(async () => {
    try {
      const [reads, recent] = await Promise.all([loadLastReads(projectId, meId), listRecentProjectMessages(projectId)]);
      setUnread(unreadCounts(recent, reads, meId, selected.current));
    } catch {
      // Badges are a hint; a failed count leaves the last one.
    }
  }, [projectId, meId]);

  /** Reloads both lists; the selection stays while it exists, else the first channel. */
  const reload = useCallback(
    async (select?: string) => {
      try {
        const found = await listChannels(projectId);
        const foundDms = await listDmChannels(projectId).catch(() => [] as Channel[]);
        setChannels(found);
        setDms(foundDms);
        const all = [...found, ...foundDms];
        setSelectedId((current) => {
          const want = select ?? current;
          return want && all.some((c) => c.id === want) ? want : (found[0]?.id ?? null);
        });
      } catch (error) {
        onError(message(error));
      }
    },
    [projectId, onError],
  );

  useEffect(() => {
    setChannels([]);
    setDms([]);
    setSelectedId(null);
    setUnread(new Map());
    void reload();
    void recount();
    return subscribeProjectMessages(projectId, (row) => {
      void recount();
      // A first message in a direct-message channel the panel has not listed yet.
      if (!known.current.has(row.channel_id)) {
        listDmChannels(projectId).then(setDms, () => undefined);
      }
    });
  }, [projectId, reload, recount]);

  const select = useCallback((id: string) => {
    setSelectedId(id);
    setUnread((counts) => {
      if (!counts.get(id)) return counts;
      const next = new Map(counts);
      next.delete(id);
      return next;
    });
  }, []);

  return { channels, dms, selectedId, select, unread, reload };
}
