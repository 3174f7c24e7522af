// The action inbox and the project timeline from the backend's ledger. Inbox answers are
// checked row by row: a malformed row is an error, not a silently wrong to-do count.
import type { SupabaseClient } from "@supabase/supabase-js";
import { supabase } from "../../core/backend/client";

export const INBOX_CATEGORIES = ["awaiting_ack", "my_actions", "waiting_on_others", "overdue"] as const;
export type InboxCategory = (typeof INBOX_CATEGORIES)[number];
export const INBOX_ITEM_TYPES = ["notification_recipient", "action", "approval_request", "escalation"] as const;
export type InboxItemType = (typeof INBOX_ITEM_TYPES)[number];
export const ACTION_STATUSES = ["proposed", "assigned", "accepted", "in_progress", "blocked", "completed", "cancelled"] as const;
export type ActionStatus = (typeof ACTION_STATUSES)[number];

export interface InboxItem {
  category: InboxCategory;
  itemType: InboxItemType;
  itemId: string;
  projectId: string;
  title: string;
  detail: string;
  status: string;
  dueAt: string | null;
  occurredAt: string;
  metadata: Record<string, unknown>;
}

export interface ActionTransition {
  actionId: string;
  status: ActionStatus;
  revision: number;
  updatedAt: string;
}

export interface TimelineEvent {
  event_id: string;
  project_id: string;
  occurred_at: string;
  actor_kind: "human" | "agent";
  verb: string;
  evidence_refs: unknown[];
  data: Record<string, unknown>;
}

const NOT_CONFIGURED = "Supabase is not configured";
const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const isText = (v: unknown): v is string => typeof v === "string";
const among = <T extends string>(list: readonly T[], v: unknown): v is T => typeof v === "string" && (list as readonly string[]).includes(v);

/** One inbox row in the client's shape; anything else raises. */
export function inboxItemOf(row: unknown): InboxItem {
  const r = isObject(row) ? row : {};
  const item = {
    category: r.category, itemType: r.item_type ?? r.itemType, itemId: r.item_id ?? r.itemId, projectId: r.project_id ?? r.projectId,
    title: r.title, detail: r.detail, status: r.status, dueAt: r.due_at ?? r.dueAt ?? null, occurredAt: r.occurred_at ?? r.occurredAt,
    metadata: r.metadata,
  };
  const valid =
    among(INBOX_CATEGORIES, item.category) && among(INBOX_ITEM_TYPES, item.itemType) &&
    [item.itemId, item.projectId, item.title, item.detail, item.status, item.occurredAt].every(isText) &&
    isObject(item.metadata) && (item.dueAt === null || isText(item.dueAt));
  if (!valid) throw new Error("Malformed Action Inbox row");
  return item as InboxItem;
}

export async function queryActionInbox(
  category: InboxCategory | null = null,
  limit = 200,
  client: SupabaseClient | null = supabase,
): Promise<InboxItem[]> {
  if (!client) return [];
  const { data, error } = await client.rpc("query_action_inbox", { p_category: category, p_limit: limit });
  if (error) throw new Error(error.message);
  if (!Array.isArray(data)) throw new Error("Malformed Action Inbox result");
  return data.map(inboxItemOf);
}

/** The bell's and the router's to-do count: distinct items not waiting on others. */
export const countInboxTodos = (items: readonly InboxItem[]): number =>
  new Set(items.filter((i) => i.category !== "waiting_on_others").map((i) => i.itemId)).size;

export function actionTransitionOf(answer: unknown): ActionTransition {
  const row = Array.isArray(answer) ? answer[0] : answer;
  if (!isObject(row)) throw new Error("Malformed Action RPC result");
  const { action_id, status, revision, updated_at } = row;
  if (!isText(action_id) || !among(ACTION_STATUSES, status) || typeof revision !== "number" || !isText(updated_at)) {
    throw new Error("Malformed Action transition");
  }
  return { actionId: action_id, status, revision, updatedAt: updated_at };
}

export async function transitionAction(
  actionId: string,
  status: ActionStatus,
  evidenceRefs: unknown[] | null = null,
  waiverDecisionId: string | null = null,
  blockedReason: string | null = null,
  client: SupabaseClient | null = supabase,
): Promise<ActionTransition> {
  if (!client) throw new Error(NOT_CONFIGURED);
  const { data, error } = await client.rpc("transition_action", {
    p_action_id: actionId, p_status: status, p_evidence_refs: evidenceRefs, p_waiver_decision_id: waiverDecisionId, p_blocked_reason: blockedReason,
  });
  if (error) throw new Error(error.message);
  return actionTransitionOf(data);
}

export async function approveApprovalRequest(id: string, client: SupabaseClient | null = supabase): Promise<string> {
  if (!client) throw new Error(NOT_CONFIGURED);
  const { data, error } = await client.rpc("approve_approval_request", { p_approval_request_id: id });
  if (error) throw new Error(error.message);
  if (!isText(data)) throw new Error("Malformed approval request id");
  return data;
}

export const isTimelineEvent = (row: unknown): row is TimelineEvent =>
  isObject(row) && isText(row.event_id) && isText(row.project_id) && isText(row.occurred_at) &&
  among(["human", "agent"] as const, row.actor_kind) && isText(row.verb) && Array.isArray(row.evidence_refs) && isObject(row.data);

export const clampTimelineLimit = (limit: number): number => Math.min(100, Math.max(1, Math.trunc(Number.isFinite(limit) ? limit : 20)));

/** The project's ledger newest first; before a given event for the next page. Failures read as empty. */
export async function queryProjectTimeline(
  projectId: string,
  options: { limit?: number; before?: { occurredAt: string; eventId: string } } = {},
  client: SupabaseClient | null = supabase,
): Promise<TimelineEvent[]> {
  if (!client) return [];
  const { data, error } = await client.rpc("query_project_timeline", {
    p_project_id: projectId,
    p_before_occurred_at: options.before?.occurredAt ?? null,
    p_before_event_id: options.before?.eventId ?? null,
    p_limit: clampTimelineLimit(options.limit ?? 20),
  });
  if (error || !Array.isArray(data)) return [];
  return data.filter(isTimelineEvent);
}
