// The sheet's live channel: presence of who is there, their cursors, and markup messages.
import type { RealtimeChannel, SupabaseClient } from "@supabase/supabase-js";
import { supabase } from "../../core/backend/client";
import { diagLog } from "../../core/diag/log";
import type { Markup } from "../markup";
import { readWireDelta, toWireUpserts } from "./wire";

export interface PresenceEntry {
  userId: string;
  name: string;
  role: string;
  color: string;
}

export interface CursorMessage {
  userId: string;
  x: number;
  y: number;
  pageIndex: number;
}

export interface SheetChannelHandlers {
  onPresence(entries: PresenceEntry[]): void;
  onCursor(cursor: CursorMessage): void;
  onMarkupsDirty(userId: string): void;
  onMarkupOps(userId: string, upserts: Markup[], deletes: string[]): void;
}

export interface SheetCollabHandle {
  sendCursor(x: number, y: number, pageIndex: number): void;
  sendMarkupsDirty(): void;
  sendMarkupOps(upserts: readonly Markup[], deletes: readonly string[]): void;
  leave(): void;
}

export const sheetChannelName = (sheetId: string) => `collab:sheet:${sheetId}`;

const NOOP_HANDLE: SheetCollabHandle = Object.freeze({
  sendCursor: () => undefined,
  sendMarkupsDirty: () => undefined,
  sendMarkupOps: () => undefined,
  leave: () => undefined,
});

const isNumber = (value: unknown): value is number => typeof value === "number";
const short = (id: unknown) => String(id ?? "").slice(0, 8);

// The server refuses presence whose userId is not the sender, so an entry is known by its
// userId, never by its key alone. Each tab joins under its own key (user id and a random
// suffix): the tabs of one person come and go independently, and the session folds them into
// one participant. Under one shared key the client library strips the earlier tab's presence
// ref as the later one joins, and that tab's leave is then never applied by peers.
function presenceEntries(channel: RealtimeChannel): PresenceEntry[] {
  const entries: PresenceEntry[] = [];
  for (const list of Object.values(channel.presenceState())) {
    for (const raw of list as unknown as Record<string, unknown>[]) {
      if (typeof raw.userId !== "string") continue;
      entries.push({
        userId: raw.userId,
        name: typeof raw.name === "string" ? raw.name : "",
        role: typeof raw.role === "string" ? raw.role : "viewer",
        color: typeof raw.color === "string" ? raw.color : "",
      });
    }
  }
  return entries;
}

export function SheetCollabChannel(
  sheetId: string,
  me: PresenceEntry,
  handlers: SheetChannelHandlers,
  client: SupabaseClient | null = supabase,
): SheetCollabHandle {
  if (!client) return NOOP_HANDLE;
  const channel = client.channel(sheetChannelName(sheetId), {
    config: { private: true, presence: { key: `${me.userId}:${Math.random().toString(36).slice(2, 10)}` }, broadcast: { self: false } },
  });
  channel
    .on("presence", { event: "sync" }, () => handlers.onPresence(presenceEntries(channel)))
    .on("broadcast", { event: "cursor" }, ({ payload }) => {
      const p = (payload ?? {}) as Record<string, unknown>;
      if (typeof p.userId === "string" && isNumber(p.x) && isNumber(p.y) && isNumber(p.pageIndex)) {
        handlers.onCursor({ userId: p.userId, x: p.x, y: p.y, pageIndex: p.pageIndex });
      }
    })
    .on("broadcast", { event: "markups" }, ({ payload }) => {
      const sender = (payload as { userId?: unknown } | undefined)?.userId;
      diagLog("info", "collab", "dirty 수신 — peer가 마크업 변경 broadcast", { from: short(sender) });
      handlers.onMarkupsDirty(typeof sender === "string" ? sender : "");
    })
    .on("broadcast", { event: "markup-ops" }, ({ payload }) => {
      const p = (payload ?? {}) as Record<string, unknown>;
      if (typeof p.userId !== "string") return;
      const { upserts, deletes } = readWireDelta(p.upserts, p.deletes);
      if (upserts.length === 0 && deletes.length === 0) return;
      diagLog("info", "markup", "markup-ops 수신 — peer 실시간 마크업 델타", {
        from: short(p.userId),
        upserts: upserts.length,
        deletes: deletes.length,
      });
      handlers.onMarkupOps(p.userId, upserts, deletes);
    })
    .subscribe((status) => {
      if (status === "SUBSCRIBED") {
        diagLog("info", "collab", "presence 채널 연결됨(SUBSCRIBED)");
        void channel.track({ ...me, online: true });
      } else {
        diagLog("warn", "collab", `presence 채널 상태: ${status}`);
      }
    });

  const broadcast = (event: string, payload: Record<string, unknown>) =>
    void channel.send({ type: "broadcast", event, payload: { ...payload, userId: me.userId } });

  return {
    sendCursor: (x, y, pageIndex) => broadcast("cursor", { x, y, pageIndex }),
    sendMarkupsDirty: () => broadcast("markups", {}),
    sendMarkupOps(upserts, deletes) {
      const wire = toWireUpserts(upserts);
      if (wire.length === 0 && deletes.length === 0) return;
      broadcast("markup-ops", { upserts: wire, deletes: [...deletes] });
    },
    leave() {
      void channel.untrack();
      void client.removeChannel(channel);
    },
  };
}
