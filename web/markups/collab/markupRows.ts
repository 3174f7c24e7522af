// Table changes of a sheet's markups and of a project's sheet counts, and the live count that
// the session's poll compares with what it last loaded.
import type { SupabaseClient } from "@supabase/supabase-js";
import { supabase } from "../../core/backend/client";
import { diagLog } from "../../core/diag/log";
import { setRealtimeAuthFromSession } from "./realtimeAuth";

export const markupRowsChannelName = (sheetId: string) => `collab:markups:${sheetId}`;
export const sheetCountsChannelName = (projectId: string) => `collab:sheet-counts:${projectId}`;

const short = (id: unknown) => String(id ?? "").slice(0, 8);

/** Refetches on every change, and on every reconnection, to pick up what was missed. */
export function subscribeMarkupRows(sheetId: string, refetch: () => void, client: SupabaseClient | null = supabase): () => void {
  if (!client) return () => undefined;
  let subscribedBefore = false;
  const channel = client
    .channel(markupRowsChannelName(sheetId), { config: { private: true } })
    .on("postgres_changes", { event: "*", schema: "public", table: "markups", filter: `sheet_id=eq.${sheetId}` }, (change) => {
      const row = (change.new && Object.keys(change.new).length ? change.new : change.old) as Record<string, unknown>;
      diagLog("info", "markup", `postgres_changes 수신: ${change.eventType}`, { id: short(row?.id), visibility: row?.visibility });
      refetch();
    })
    .subscribe((status) => {
      if (status === "SUBSCRIBED") {
        if (!subscribedBefore) {
          subscribedBefore = true;
          diagLog("info", "markup", "markups 채널 연결됨(SUBSCRIBED)");
          return;
        }
        diagLog("info", "markup", "markups 채널 재연결 — 단절 구간 reconcile refetch");
        refetch();
        return;
      }
      diagLog("warn", "markup", `markups 채널 상태: ${status}`);
    });
  return () => void client.removeChannel(channel);
}

export function subscribeSheetMarkupCounts(
  projectId: string,
  callback: (sheetId: string, count: number) => void,
  client: SupabaseClient | null = supabase,
): () => void {
  if (!client) return () => undefined;
  let cancelled = false;
  let unsubscribe = () => undefined as void;
  void setRealtimeAuthFromSession(client).then(() => {
    if (cancelled) return;
    const channel = client
      .channel(sheetCountsChannelName(projectId), { config: { private: true } })
      .on("postgres_changes", { event: "UPDATE", schema: "public", table: "sheets", filter: `project_id=eq.${projectId}` }, (change) => {
        const row = change.new as Record<string, unknown>;
        if (typeof row?.id !== "string") return;
        const count = Number(row.markup_count);
        callback(row.id, Number.isFinite(count) ? Math.max(0, Math.floor(count)) : 0);
      })
      .subscribe((status) => {
        if (status === "CHANNEL_ERROR" || status === "TIMED_OUT") diagLog("warn", "collab", `sheet-counts 채널 상태: ${status}`);
      });
    unsubscribe = () => void client.removeChannel(channel);
  });
  return () => {
    cancelled = true;
    unsubscribe();
  };
}

/** The sheet's live rows this user may read, or null without a backend or on an error. */
export async function countSheetMarkups(sheetId: string, client: SupabaseClient | null = supabase): Promise<number | null> {
  if (!client) return null;
  try {
    const { count, error } = await client
      .from("markups")
      .select("id", { count: "exact", head: true })
      .eq("sheet_id", sheetId)
      .is("deleted_at", null);
    return error || typeof count !== "number" ? null : count;
  } catch {
    return null;
  }
}
