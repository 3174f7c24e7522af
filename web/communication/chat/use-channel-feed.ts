// The open channel: its messages with their first drawing location, reactions and agent
// drafts, kept live while it is open.
import { useCallback, useEffect, useRef, useState } from "react";
import { diagLog } from "../../core/diag/log";
import {
  listDrawingRefs, listMessages, listPinDrafts, listReactions, loadLastReads, markChannelRead,
  type ChatMessage, type DrawingRef, type PinDraft, type Reaction,
} from "./service";
import { subscribeChannelMessages, subscribePinDrafts, subscribeReactions } from "./subscriptions";

const message = (error: unknown) => (error instanceof Error ? error.message : String(error));

function firstRefs(refs: readonly DrawingRef[]): Map<string, DrawingRef> {
  const byMessage = new Map<string, DrawingRef>();
  for (const ref of refs) if (!byMessage.has(ref.message_id)) byMessage.set(ref.message_id, ref);
  return byMessage;
}

export function useChannelFeed(projectId: string, channelId: string | null, meId: string, onError: (text: string) => void) {
  const [messages, setMessages] = useState<ChatMessage[]>([]);
  const [refs, setRefs] = useState<ReadonlyMap<string, DrawingRef>>(new Map());
  const [reactions, setReactions] = useState<Reaction[]>([]);
  const [drafts, setDrafts] = useState<PinDraft[]>([]);
  // The read time each channel had when first opened in this panel, for the divider.
  const remembered = useRef(new Map<string, string | null>());
  const [lastRead, setLastRead] = useState<string | null>(null);
  // An answer for a channel the user has already left is dropped.
  const openChannel = useRef(channelId);
  openChannel.current = channelId;
  const stillOpen = (id: string) => openChannel.current === id;

  const reloadMessages = useCallback(async () => {
    if (!channelId) return;
    try {
      const [found, foundRefs] = await Promise.all([listMessages(channelId), listDrawingRefs(channelId)]);
      if (!stillOpen(channelId)) return;
      setMessages(found);
      setRefs(firstRefs(foundRefs));
      markChannelRead(channelId).catch(() => undefined);
    } catch (error) {
      if (stillOpen(channelId)) onError(message(error));
    }
  }, [channelId, onError]);

  const reloadReactions = useCallback(async () => {
    if (!channelId) return;
    const found = await listReactions(channelId).catch(() => [] as Reaction[]);
    if (stillOpen(channelId)) setReactions(found);
  }, [channelId]);

  const reloadDrafts = useCallback(async () => {
    if (!channelId) return;
    try {
      const found = await listPinDrafts(channelId);
      if (stillOpen(channelId)) setDrafts(found);
    } catch (error) {
      diagLog("warn", "chat", "reloadPinDrafts failed (non-fatal — drafts are supplementary)", message(error));
    }
  }, [channelId]);

  useEffect(() => {
    setMessages([]);
    setRefs(new Map());
    setReactions([]);
    setDrafts([]);
    if (!channelId) return;
    let live = true;
    const known = remembered.current;
    const remember = known.has(channelId)
      ? Promise.resolve()
      : loadLastReads(projectId, meId).then(
          (reads) => void known.set(channelId, reads.get(channelId) ?? null),
          () => void known.set(channelId, null),
        );
    void remember.then(() => {
      if (!live) return;
      setLastRead(known.get(channelId) ?? null);
      void reloadMessages();
    });
    void reloadReactions();
    void reloadDrafts();
    const stops = [
      subscribeChannelMessages(channelId, () => void reloadMessages()),
      subscribeReactions(channelId, () => void reloadReactions()),
      subscribePinDrafts(channelId, () => void reloadDrafts()),
    ];
    return () => {
      live = false;
      stops.forEach((stop) => stop());
    };
  }, [projectId, channelId, meId, reloadMessages, reloadReactions, reloadDrafts]);

  return { messages, refs, reactions, drafts, lastRead, reloadMessages, reloadReactions, reloadDrafts };
}
