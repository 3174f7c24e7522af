// Pushing one area's entries as its round's draft survey log. The push never overwrites
// entries this device has not seen: the update is a compare-and-swap on the log's
// `updated_at` (kept as the server's text, never through Date), and a miss re-reads and
// re-plans. A write that changed no row is an error, never a success.
import type { SupabaseClient } from "@supabase/supabase-js";
import { backendFailure } from "../../core/diag/api-error";
import { formatLocalDate } from "../../core/local-date";
import { EXTERIOR_SURVEY_TYPE } from "../../reports/forms/surveyAreas";
import type { InspectionLog } from "../../reports/forms/types";
import { derivedEntryId, storedEntry, type StoredEntry, type SurveyEntry } from "../model";
import { isExteriorSurveyLog, scopeToSurveyRound, type RoundKey } from "../rounds";

export const PUSH_ATTEMPTS = 3;
export const REQUEST_TIME_LIMIT_MS = 20_000;

export interface PushTarget {
  projectId: string;
  sheetId: string | null;
  area: string;
  round: RoundKey;
  setKey: string;
}

export type PushPlan =
  | { kind: "empty" }
  | { kind: "stale"; unknownNumbers: string[] }
  | { kind: "submitted" }
  | { kind: "update"; logId: string; updatedAt: string; body: Record<string, unknown> }
  | { kind: "create"; body: Record<string, unknown> };

export type PushLog = Pick<InspectionLog, "id" | "area" | "inspection_type" | "survey_id" | "status" | "body" | "created_at" | "updated_at">;

/** The id a server entry is known by: its uid, else the derived id. */
export function serverEntryId(target: Pick<PushTarget, "projectId" | "sheetId" | "area">, raw: unknown): string {
  const e = (raw ?? {}) as { uid?: unknown; no?: unknown; sheetId?: unknown };
  if (typeof e.uid === "string" && e.uid) return e.uid;
  const sheet = typeof e.sheetId === "string" ? e.sheetId : target.sheetId;
  return derivedEntryId(target.projectId, sheet, target.area, e.no === undefined ? "" : String(e.no));
}

export function planSurveyPush(target: PushTarget, logs: readonly PushLog[], entries: readonly SurveyEntry[], known: ReadonlySet<string>): PushPlan {
  if (entries.length === 0) return { kind: "empty" };
  const mine = logs
    .filter((log) => isExteriorSurveyLog(log) && log.area === target.area && (log.survey_id ?? null) === target.round)
    .sort((a, b) => b.created_at.localeCompare(a.created_at));
  const stored = entries.map(storedEntry);
  if (mine.length === 0) return { kind: "create", body: { setKey: target.setKey, entries: stored } };
  const draft = mine.find((log) => log.status === "draft");
  if (!draft) return { kind: "submitted" };
  const local = new Set(entries.map((e) => e.uid));
  const server = Array.isArray(draft.body?.entries) ? draft.body.entries : [];
  const unknown = server.filter((raw) => {
    const id = serverEntryId(target, raw);
    return !local.has(id) && !known.has(id);
  });
  if (unknown.length) return { kind: "stale", unknownNumbers: unknown.map((raw) => String((raw as { no?: unknown }).no ?? "")) };
  // Known entries this device no longer lists stay: a push never deletes.
  const kept = server.filter((raw) => !local.has(serverEntryId(target, raw))) as StoredEntry[];
  return { kind: "update", logId: draft.id, updatedAt: draft.updated_at, body: { ...draft.body, setKey: target.setKey, entries: [...stored, ...kept] } };
}

export type PushKind = "empty" | "stale" | "submitted" | "create" | "update" | "error";
export interface PushResult {
  kind: PushKind;
  pushed: number;
  unknownNumbers?: string[];
  message?: string;
  logId?: string;
}

const limit = () => AbortSignal.timeout(REQUEST_TIME_LIMIT_MS);

export async function readAreaLogs(client: SupabaseClient, target: PushTarget): Promise<PushLog[]> {
  const query = client
    .from("inspection_logs")
    .select("id, area, inspection_type, survey_id, status, body, created_at, updated_at")
    .eq("project_id", target.projectId)
    .eq("area", target.area);
  const { data, error } = await scopeToSurveyRound(query, target.round).order("created_at", { ascending: false }).abortSignal(limit());
  if (error) throw backendFailure(error);
  return (data ?? []) as PushLog[];
}

/** Writes the plan; false when no row changed or another draft won the create. */
async function execute(client: SupabaseClient, target: PushTarget, plan: Extract<PushPlan, { kind: "update" | "create" }>): Promise<string | false> {
  if (plan.kind === "update") {
    const { data, error } = await client
      .from("inspection_logs")
      .update({ body: plan.body })
      .eq("id", plan.logId)
      .eq("updated_at", plan.updatedAt)
      .eq("status", "draft")
      .select("id")
      .abortSignal(limit());
    if (error) throw backendFailure(error);
    return data && data.length > 0 ? plan.logId : false;
  }
  const { data, error } = await client
    .from("inspection_logs")
    .insert({
      project_id: target.projectId,
      inspection_date: formatLocalDate(),
      inspection_type: EXTERIOR_SURVEY_TYPE,
      area: target.area,
      body: plan.body,
      ...(target.round ? { survey_id: target.round } : {}),
    })
    .select("id")
    .abortSignal(limit());
  if (error?.code === "23505") return false;
  if (error) throw backendFailure(error);
  const id = (data?.[0] as { id?: string } | undefined)?.id;
  return id ?? false;
}

export async function pushSurveyArea(
  client: SupabaseClient | null,
  target: PushTarget,
  entries: readonly SurveyEntry[],
  known: ReadonlySet<string>,
): Promise<PushResult> {
  if (entries.length === 0) return { kind: "empty", pushed: 0 };
  if (!client) return { kind: "error", pushed: 0, message: "supabase unconfigured" };
  try {
    for (let attempt = 0; attempt < PUSH_ATTEMPTS; attempt++) {
      const plan = planSurveyPush(target, await readAreaLogs(client, target), entries, known);
      if (plan.kind === "empty" || plan.kind === "submitted") return { kind: plan.kind, pushed: 0 };
      if (plan.kind === "stale") return { kind: "stale", pushed: 0, unknownNumbers: plan.unknownNumbers };
      const logId = await execute(client, target, plan);
      if (logId) return { kind: plan.kind, pushed: entries.length, logId };
    }
    return { kind: "error", pushed: 0, message: "the log changed on every attempt or the write was refused" };
  } catch (error) {
    return { kind: "error", pushed: 0, message: error instanceof Error ? error.message : String(error) };
  }
}
