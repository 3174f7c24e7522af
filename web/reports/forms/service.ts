// The site-form data service: daily logs and inspection logs. Lists read every page; a write
// the server let through without changing a row was refused, and says so.
import type { SupabaseClient } from "@supabase/supabase-js";
import { fail } from "../../core/backend/answers";
import { readAllPages } from "../../core/backend/pages";
import { ApiError, type ApiErrorCode } from "../../core/diag/api-error";
import { isStaleDate, sortDraftForms, type DraftFormItem } from "./rules";
import type { DailyLog, DailyLogDraft, InspectionLog, InspectionLogDraft } from "./types";

export type Client = SupabaseClient | null;

export const NOT_CONFIGURED = "Supabase not configured";
// Project ids per `in` filter, so the request line stays short.
const ID_CHUNK = 100;

interface FormTable {
  table: string;
  dateColumn: string;
  saveDenied: ApiErrorCode;
  deleteLocked: ApiErrorCode;
}

const DAILY: FormTable = { table: "daily_logs", dateColumn: "log_date", saveDenied: "dailyLogSaveDenied", deleteLocked: "dailyLogDeleteLocked" };
const INSPECTION: FormTable = {
  table: "inspection_logs",
  dateColumn: "inspection_date",
  saveDenied: "inspectionLogSaveDenied",
  deleteLocked: "inspectionLogDeleteLocked",
};

export interface FormListOptions {
  author?: string;
  status?: string;
  recentLimit?: number;
}

function chunks<T>(items: readonly T[], size: number): T[][] {
  const out: T[][] = [];
  for (let i = 0; i < items.length; i += size) out.push(items.slice(i, i + size));
  return out;
}

async function listOne<T>(client: SupabaseClient, form: FormTable, projectId: string): Promise<T[]> {
  return readAllPages<T>((from, to) =>
    client
      .from(form.table)
      .select("*")
      .eq("project_id", projectId)
      .order(form.dateColumn, { ascending: false })
      .order("created_at", { ascending: false })
      .order("id")
      .range(from, to),
  );
}

async function listMany<T extends { updated_at: string }>(
  client: Client,
  form: FormTable,
  projectIds: readonly string[],
  options: FormListOptions,
): Promise<T[]> {
  if (!client || projectIds.length === 0) return [];
  const c = client;
  const base = (ids: string[]) => {
    let query = c.from(form.table).select("*").in("project_id", ids);
    if (options.author !== undefined) query = query.eq("author", options.author);
    if (options.status !== undefined) query = query.eq("status", options.status);
    return query;
  };
  const parts = await Promise.all(
    chunks([...new Set(projectIds)], ID_CHUNK).map(async (ids) => {
      if (options.recentLimit === undefined) {
        return readAllPages<T>((from, to) =>
          base(ids).order(form.dateColumn, { ascending: false }).order("created_at", { ascending: false }).order("id").range(from, to),
        );
      }
      const { data, error } = await base(ids).order("updated_at", { ascending: false, nullsFirst: false }).limit(options.recentLimit);
      fail(error);
      return (data ?? []) as T[];
    }),
  );
  const rows = parts.flat();
  if (options.recentLimit === undefined || parts.length === 1) return rows;
  return rows.sort((a, b) => (b.updated_at ?? "").localeCompare(a.updated_at ?? "")).slice(0, options.recentLimit);
}

async function insertOne<T>(client: Client, form: FormTable, row: Record<string, unknown>): Promise<T> {
  if (!client) throw new Error(NOT_CONFIGURED);
  const { data, error } = await client.from(form.table).insert(row).select("*").single();
  fail(error);
  return data as T;
}

async function updateOne(client: Client, form: FormTable, id: string, patch: object): Promise<void> {
  if (!client || Object.keys(patch).length === 0) return;
  const { data, error } = await client.from(form.table).update(patch).eq("id", id).select("id");
  fail(error);
  if (!data || data.length === 0) throw new ApiError(form.saveDenied);
}

async function deleteOne(client: Client, form: FormTable, id: string): Promise<void> {
  if (!client) return;
  const { data, error } = await client.from(form.table).delete().eq("id", id).select("id");
  fail(error);
  if (!data || data.length === 0) throw new ApiError(form.deleteLocked);
}

export async function listDailyLogs(client: Client, projectId: string): Promise<DailyLog[]> {
  return client ? listOne<DailyLog>(client, DAILY, projectId) : [];
}
export const listDailyLogsForProjects = (client: Client, projectIds: readonly string[], options: FormListOptions = {}) =>
  listMany<DailyLog>(client, DAILY, projectIds, options);

export function createDailyLog(client: Client, projectId: string, draft: DailyLogDraft): Promise<DailyLog> {
  return insertOne<DailyLog>(client, DAILY, {
    project_id: projectId,
    log_date: draft.log_date,
    weather: draft.weather ?? null,
    temperature: draft.temperature ?? null,
    body: draft.body ?? {},
  });
}
export const updateDailyLog = (client: Client, id: string, patch: Partial<DailyLogDraft>) => updateOne(client, DAILY, id, patch);
export const submitDailyLog = (client: Client, id: string) => updateOne(client, DAILY, id, { status: "submitted" });
export const deleteDailyLog = (client: Client, id: string) => deleteOne(client, DAILY, id);

export async function listInspectionLogs(client: Client, projectId: string): Promise<InspectionLog[]> {
  return client ? listOne<InspectionLog>(client, INSPECTION, projectId) : [];
}
export const listInspectionLogsForProjects = (client: Client, projectIds: readonly string[], options: FormListOptions = {}) =>
  listMany<InspectionLog>(client, INSPECTION, projectIds, options);

export function createInspectionLog(client: Client, projectId: string, draft: InspectionLogDraft): Promise<InspectionLog> {
  return insertOne<InspectionLog>(client, INSPECTION, {
    project_id: projectId,
    inspection_date: draft.inspection_date,
    inspection_type: draft.inspection_type ?? null,
    area: draft.area ?? null,
    body: draft.body ?? {},
    ...(draft.survey_id ? { survey_id: draft.survey_id } : {}),
  });
}
export const updateInspectionLog = (client: Client, id: string, patch: Partial<InspectionLogDraft>) => updateOne(client, INSPECTION, id, patch);
export const submitInspectionLog = (client: Client, id: string) => updateOne(client, INSPECTION, id, { status: "submitted" });
export const deleteInspectionLog = (client: Client, id: string) => deleteOne(client, INSPECTION, id);

/** The user's draft forms across the projects, late ones first; any failure gives none. */
export async function listMyDraftForms(
  client: Client,
  projects: readonly { readonly id: string; readonly name: string }[],
  userId: string,
  now: Date = new Date(),
): Promise<DraftFormItem[]> {
  const ids = projects.map((p) => p.id);
  const nameOf = new Map(projects.map((p) => [p.id, p.name]));
  try {
    const filter = { author: userId, status: "draft" };
    const [logs, inspections] = await Promise.all([listDailyLogsForProjects(client, ids, filter), listInspectionLogsForProjects(client, ids, filter)]);
    const item = (projectId: string, kind: DraftFormItem["kind"], id: string, date: string, label: string): DraftFormItem => ({
      projectId,
      projectName: nameOf.get(projectId) ?? "",
      kind,
      id,
      date,
      label,
      stale: isStaleDate(date, now),
    });
    return sortDraftForms([
      ...logs.map((l) => item(l.project_id, "dailylog", l.id, l.log_date, l.weather ?? "")),
      ...inspections.map((l) => item(l.project_id, "inspection", l.id, l.inspection_date, l.inspection_type || l.area || "")),
    ]);
  } catch {
    return [];
  }
}
