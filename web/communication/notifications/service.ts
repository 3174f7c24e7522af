// The bell's backend calls. Without a backend every call answers empty and does nothing.
import type { SupabaseClient } from "@supabase/supabase-js";
import { supabase } from "../../core/backend/client";
import { randomSuffix } from "../random-suffix";
import { subscribeTable } from "../subscribe-table";
import { identityMap, type IdentityRow } from "../../core/identity/identities";
import { messagePreview, type DmPreview, type NotificationRow, type TitleRecord } from "./model";

export type AcknowledgementKind = "viewed" | "acknowledged";

function fail(error: { message: string } | null): void {
  if (error) throw new Error(error.message);
}

export async function listNotifications(limit = 30, client: SupabaseClient | null = supabase): Promise<NotificationRow[]> {
  if (!client) return [];
  const { data, error } = await client.from("notifications").select("*").order("created_at", { ascending: false }).limit(limit);
  fail(error);
  return (data ?? []) as NotificationRow[];
}

export async function countUnreadNotifications(client: SupabaseClient | null = supabase): Promise<number> {
  if (!client) return 0;
  const { count, error } = await client.from("notifications").select("id", { count: "exact", head: true }).is("read_at", null);
  fail(error);
  return count ?? 0;
}

export async function markNotificationsRead(ids: readonly string[], client: SupabaseClient | null = supabase): Promise<number> {
  if (!client || ids.length === 0) return 0;
  const { data, error } = await client.rpc("mark_notifications_read", { p_ids: ids });
  fail(error);
  return typeof data === "number" ? data : 0;
}

export async function markAllNotificationsRead(client: SupabaseClient | null = supabase): Promise<number> {
  if (!client) return 0;
  const { data, error } = await client.from("notifications").select("id").is("read_at", null);
  fail(error);
  return markNotificationsRead(((data ?? []) as { id: string }[]).map((r) => r.id), client);
}

export async function recordNotificationAcknowledgement(
  planRecipientId: string | null,
  kind: AcknowledgementKind,
  idempotencyKey: string,
  note: string | null = null,
  client: SupabaseClient | null = supabase,
): Promise<string | null> {
  if (!client || !planRecipientId) return null;
  const { data, error } = await client.rpc("record_notification_acknowledgement", {
    p_plan_recipient_id: planRecipientId,
    p_kind: kind,
    p_idempotency_key: idempotencyKey,
    p_note: note,
  });
  fail(error);
  if (typeof data !== "string") throw new Error("Malformed acknowledgement id");
  return data;
}

type TitleSource = { table: string; columns: string; record: (row: Record<string, unknown>) => TitleRecord };

const text = (value: unknown) => (typeof value === "string" ? value : "");
const num = (value: unknown) => (typeof value === "number" ? value : null);

const TITLE_SOURCES = {
  issue: {
    table: "issues",
    columns: "id,number,title,status,chain_id",
    record: (r) => ({ number: num(r.number), title: text(r.title), status: text(r.status), chainId: text(r.chain_id) }),
  },
  rfi: {
    table: "rfis",
    columns: "id,number,subject,status",
    record: (r) => ({ number: num(r.number), title: text(r.subject), status: text(r.status), chainId: "" }),
  },
  submittal: {
    table: "submittal_items",
    columns: "id,number,title,status",
    record: (r) => ({ number: num(r.number), title: text(r.title), status: text(r.status), chainId: "" }),
  },
  sheet: {
    table: "sheets",
    columns: "id,name",
    record: (r) => ({ number: null, title: text(r.name), status: "", chainId: "" }),
  },
} satisfies Record<string, TitleSource>;

export type TitleKind = keyof typeof TITLE_SOURCES;

export async function loadTitles(
  kind: TitleKind,
  ids: readonly string[],
  client: SupabaseClient | null = supabase,
): Promise<Map<string, TitleRecord>> {
  const wanted = [...new Set(ids.filter((id) => id.trim() !== ""))];
  const titles = new Map<string, TitleRecord>();
  if (!client || wanted.length === 0) return titles;
  const source: TitleSource = TITLE_SOURCES[kind];
  const { data, error } = await client.from(source.table).select(source.columns).in("id", wanted);
  fail(error);
  for (const row of (data ?? []) as unknown as Record<string, unknown>[]) titles.set(text(row.id), source.record(row));
  return titles;
}

export const loadIssueTitles = (ids: readonly string[], client?: SupabaseClient | null) => loadTitles("issue", ids, client);
export const loadRfiTitles = (ids: readonly string[], client?: SupabaseClient | null) => loadTitles("rfi", ids, client);
export const loadSubmittalTitles = (ids: readonly string[], client?: SupabaseClient | null) => loadTitles("submittal", ids, client);
export const loadSheetTitles = (ids: readonly string[], client?: SupabaseClient | null) => loadTitles("sheet", ids, client);

/** Sender and start of direct messages, by message id; a sender outside the caller's projects
 *  shows by the first 8 characters of the id. */
export async function loadDmPreviews(
  messageIds: readonly string[],
  client: SupabaseClient | null = supabase,
): Promise<Map<string, DmPreview>> {
  const wanted = [...new Set(messageIds.filter((id) => id.trim() !== ""))];
  const previews = new Map<string, DmPreview>();
  if (!client || wanted.length === 0) return previews;
  const [messages, identities] = await Promise.all([
    client.from("messages").select("id,author,body").in("id", wanted),
    client.rpc("project_member_identities"),
  ]);
  fail(messages.error);
  const people = identityMap(identities.error ? [] : ((identities.data ?? []) as IdentityRow[]));
  for (const row of (messages.data ?? []) as { id: string; author: string | null; body: string }[]) {
    const who = row.author ? people.get(row.author) : undefined;
    const sender = who?.name || who?.email || (row.author ?? "").slice(0, 8);
    previews.set(row.id, { sender, text: messagePreview(row.body ?? "") });
  }
  return previews;
}

/** New rows of the signed-in user; the server delivers only the subscriber's own. */
export function subscribeNotifications(
  onRow: (row: NotificationRow) => void,
  client: SupabaseClient | null = supabase,
): () => void {
  return subscribeTable<Record<string, unknown>>(
    client,
    { channel: `notifications-bell:${randomSuffix(8)}`, event: "INSERT", table: "notifications" },
    (change) => {
      if (change.eventType === "INSERT") onRow(change.new as unknown as NotificationRow);
    },
  );
}
