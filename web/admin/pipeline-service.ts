// The product pipeline's reads and writes for the console's work, autodev, status, blog,
// marketing and agents tabs. Operators only: the tables' policies and the procedures check it.
import type { SupabaseClient } from "@supabase/supabase-js";
import { fail } from "../core/backend/answers";
import { NOT_CONFIGURED, supabase } from "../core/backend/client";
import type { WriteResult } from "./admin-service";

export type Json = Record<string, unknown>;
export type QueueStatus = "queued" | "in_progress" | "shipped" | "dismissed";
export type DecisionKind = "approve_ship" | "approve_approach" | "approve_prod_apply" | "choose_option" | "clarify";
export type DecisionStatus = "pending" | "approved" | "rejected" | "needs_changes" | "done" | "superseded" | "expired";
export type VocStatus = "new" | "triaged" | "in_progress" | "shipped" | "declined";
export type BlogStatus = "suggested" | "requested" | "researching" | "review" | "approved" | "published" | "rejected";
export type BlogStyle = "cinematic" | "illustration";
export type MarketingStatus = "queued" | "assigned" | "producing" | "review" | "approved" | "published";

export const MARKETING_STATUSES: readonly MarketingStatus[] = ["queued", "assigned", "producing", "review", "approved", "published"];
export const BLOG_STAGES = ["requested", "researching", "review", "approved", "published", "rejected"] as const;

export interface DevQueueItem {
  id: string;
  seq: number;
  source: "voc" | "error";
  ref: string;
  title: string;
  rationale: string | null;
  priority: number | null;
  cluster_count: number | null;
  status: QueueStatus;
  ai_verdict: string | null;
  metadata: Json;
  created_at: string;
  updated_at: string;
  needs_approval: boolean;
  approved_at: string | null;
  review_verdict: { verdict?: string; issues?: unknown[] } | null;
  run_metrics: { outcome?: string; at?: string; durationSec?: number; turns?: number } | null;
  spec: string | null;
  branch: string | null;
  pr_url: string | null;
}
export interface DecisionOption {
  key: string;
  label?: string;
  detail?: string;
}
export interface DevDecision {
  id: string;
  dev_queue_id: string | null;
  kind: DecisionKind;
  title: string;
  summary: string | null;
  options: DecisionOption[];
  risk_class: string | null;
  artifact: { branch?: string; compare_url?: string; diffstat?: string; staging?: unknown } | null;
  status: DecisionStatus;
  chosen_option: string | null;
  created_at: string;
}
export interface DeployLogEntry {
  id: string;
  deployed_at: string;
  to_sha: string | null;
  release_subject: string | null;
  shipped_items: unknown[];
  status: string;
}
export interface ErrorCluster {
  id: string;
  message: string;
  stack: string | null;
  url: string | null;
  route: string | null;
  bundle_hash: string | null;
  count: number | null;
  level: string | null;
  last_seen: string;
}
export interface TriageRun {
  id: string;
  ran_at: string;
  voc_triaged: number | null;
  error_clusters: number | null;
  queued_total: number | null;
  summary: unknown;
}
export interface VocEntry {
  id: string;
  type: "feature" | "bug" | "other";
  title: string;
  body: string;
  reporter: string | null;
  reporter_name: string | null;
  reporter_email: string | null;
  status: VocStatus;
  created_at: string;
}
export interface BlogRequest {
  id: string;
  keyword: string;
  angle: string | null;
  style: BlogStyle;
  status: BlogStatus;
  reason: string | null;
  source_url: string | null;
  title: string | null;
  slug: string | null;
  image_url: string | null;
}
export interface MarketingTask {
  id: string;
  type: string | null;
  cluster: string | null;
  title: string;
  intent: string | null;
  role: string | null;
  brief: string | null;
  ice: number | null;
  status: MarketingStatus;
  updated_at: string;
}

const need = (client: SupabaseClient | null): SupabaseClient => {
  if (!client) throw new Error(NOT_CONFIGURED);
  return client;
};
const rowsOf = <T>(data: unknown): T[] => (Array.isArray(data) ? (data as T[]) : []);
/** An optional board's read: an empty list on any failure. */
const emptyOnFailure =
  <T>(load: (client: SupabaseClient | null) => Promise<T[]>) =>
  async (client: SupabaseClient | null = supabase): Promise<T[]> => {
    try {
      return await load(client);
    } catch {
      return [];
    }
  };

const QUEUE_COLUMNS =
  "id,seq,source,ref,title,rationale,priority,cluster_count,status,ai_verdict,metadata,created_at,updated_at,needs_approval,approved_at,approved_by,review_verdict,run_metrics,spec,branch,pr_url";

export async function listDevQueue(client: SupabaseClient | null = supabase): Promise<DevQueueItem[]> {
  const { data, error } = await need(client)
    .from("dev_queue")
    .select(QUEUE_COLUMNS)
    .order("priority", { ascending: true })
    .order("updated_at", { ascending: false })
    .limit(500);
  fail(error);
  return rowsOf<DevQueueItem>(data).map((row) => ({ ...row, metadata: row.metadata && typeof row.metadata === "object" ? row.metadata : {} }));
}

export async function listDecisions(client: SupabaseClient | null = supabase): Promise<DevDecision[]> {
  const { data, error } = await need(client)
    .from("dev_decisions")
    .select("id,dev_queue_id,kind,title,summary,options,risk_class,artifact,status,chosen_option,decision_note,created_at,decided_at")
    .order("created_at", { ascending: false })
    .limit(100);
  fail(error);
  return rowsOf<DevDecision>(data).map((row) => ({ ...row, options: Array.isArray(row.options) ? row.options : [] }));
}

export const listDeployLog = emptyOnFailure(async (client): Promise<DeployLogEntry[]> => {
  const { data, error } = await need(client)
    .from("deploy_log")
    .select("id,deployed_at,from_sha,to_sha,release_subject,shipped_items,gate_summary,status,rolled_back_at")
    .order("deployed_at", { ascending: false })
    .limit(100);
  fail(error);
  return rowsOf<DeployLogEntry>(data).map((row) => ({ ...row, shipped_items: Array.isArray(row.shipped_items) ? row.shipped_items : [] }));
});

export async function listErrorClusters(client: SupabaseClient | null = supabase): Promise<ErrorCluster[]> {
  const { data, error } = await need(client)
    .from("error_logs")
    .select("id,fingerprint,message,stack,url,route,user_id,bundle_hash,count,level,first_seen,last_seen")
    .order("last_seen", { ascending: false })
    .limit(100);
  fail(error);
  return rowsOf<ErrorCluster>(data).map((row) => ({ ...row, id: String(row.id) }));
}

export async function listTriageRuns(client: SupabaseClient | null = supabase): Promise<TriageRun[]> {
  const { data, error } = await need(client)
    .from("triage_runs")
    .select("id,ran_at,voc_triaged,error_clusters,queued_total,summary")
    .order("ran_at", { ascending: false })
    .limit(200);
  fail(error);
  return rowsOf<TriageRun>(data);
}

export async function listVoc(client: SupabaseClient | null = supabase): Promise<VocEntry[]> {
  const { data, error } = await need(client).rpc("admin_list_voc");
  fail(error);
  return rowsOf<VocEntry>(data);
}

export const listBlogRequests = emptyOnFailure(async (client): Promise<BlogRequest[]> => {
  const { data, error } = await need(client).rpc("admin_list_blog_requests");
  fail(error);
  return rowsOf<BlogRequest>(data);
});

export const listMarketingTasks = emptyOnFailure(async (client): Promise<MarketingTask[]> => {
  const { data, error } = await need(client)
    .from("marketing_tasks")
    .select("id,type,cluster,title,intent,role,brief,ice,status,updated_at")
    .order("ice", { ascending: false, nullsFirst: false })
    .limit(500);
  fail(error);
  return rowsOf<MarketingTask>(data).map((row) => ({ ...row, ice: row.ice === null ? null : Number(row.ice) }));
});

/** An object answer of a procedure, or null on any failure. */
async function objectOf(procedure: string, client: SupabaseClient | null): Promise<Json | null> {
  try {
    const { data, error } = await need(client).rpc(procedure);
    return !error && data && typeof data === "object" && !Array.isArray(data) ? (data as Json) : null;
  } catch {
    return null;
  }
}
export const loadOverview = async (client: SupabaseClient | null = supabase): Promise<Json> => (await objectOf("admin_overview", client)) ?? {};
export const loadOutboxMetrics = (client: SupabaseClient | null = supabase): Promise<Json | null> => objectOf("admin_outbox_metrics", client);

async function call(client: SupabaseClient | null, procedure: string, args: Json, accept: (data: unknown) => boolean): Promise<WriteResult> {
  if (!client) return { ok: false, error: NOT_CONFIGURED };
  try {
    const { data, error } = await client.rpc(procedure, args);
    if (error) return { ok: false, error: error.message };
    return accept(data) ? { ok: true } : { ok: false };
  } catch (error) {
    return { ok: false, error: error instanceof Error ? error.message : String(error) };
  }
}
const isTrue = (data: unknown) => data === true;

export const setDevQueueStatus = (id: string, status: QueueStatus, client: SupabaseClient | null = supabase) =>
  call(client, "set_dev_queue_status", { p_id: id, p_status: status }, isTrue);
export const promoteDevQueueItem = (id: string, client: SupabaseClient | null = supabase) =>
  call(client, "promote_dev_queue_item", { p_id: id }, isTrue);
export const approveDevQueueItem = (id: string, client: SupabaseClient | null = supabase) =>
  call(client, "approve_dev_queue_item", { p_id: id }, () => true);

export function decideDecision(
  id: string,
  status: "approved" | "rejected" | "needs_changes",
  note?: string,
  option?: string,
  client: SupabaseClient | null = supabase,
): Promise<WriteResult> {
  const args: Json = { p_id: id, p_status: status };
  if (note) args.p_note = note;
  if (option) args.p_chosen_option = option;
  return call(client, "decide_decision", args, isTrue);
}

export const setVocStatus = (id: string, status: VocStatus, client: SupabaseClient | null = supabase) =>
  call(client, "set_voc_status", { p_id: id, p_status: status }, isTrue);
export const createBlogRequest = (keyword: string, angle: string | null, style: BlogStyle, client: SupabaseClient | null = supabase) =>
  call(client, "blog_request_create", { p_keyword: keyword, p_angle: angle, p_style: style }, (d) => typeof d === "string" && d !== "");
export const setBlogRequestStatus = (id: string, status: BlogStatus, client: SupabaseClient | null = supabase) =>
  call(client, "blog_request_set_status", { p_id: id, p_status: status }, isTrue);
