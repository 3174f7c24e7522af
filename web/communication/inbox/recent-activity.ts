// The cross-project recent activity: the latest issues, RFIs, submittals and forms of all the
// user's projects, one query per kind, merged newest first.
import type { SupabaseClient } from "@supabase/supabase-js";
import { listDailyLogsForProjects, listInspectionLogsForProjects } from "../../reports/forms/service";
import { listIssuesForProjects } from "../../workflows/issues/service";
import { listRfisForProjects } from "../../workflows/rfis/service";
import { listSubmittalsForProjects } from "../../workflows/submittals/service";

export const RECENT_ACTIVITY_ENTRIES = 12;

export type RecentKind = "issue" | "rfi" | "submittal" | "dailyLog" | "inspection";
const KIND_ORDER: readonly RecentKind[] = ["issue", "rfi", "submittal", "dailyLog", "inspection"];

export interface RecentActivityEntry {
  readonly projectId: string;
  readonly projectName: string;
  readonly kind: RecentKind;
  readonly id: string;
  readonly number: number | null;
  readonly label: string;
  readonly status: string;
  readonly at: string | null;
  readonly atMs: number | null;
}

/** A row as the kinds' services answer it; `label` is already the kind's own label field. */
export interface RecentRow {
  readonly id: string;
  readonly project_id: string;
  readonly number: number | null;
  readonly label: string;
  readonly status: string;
  readonly updated_at: string | null;
  readonly created_at: string | null;
}

export type RecentReaders = Record<RecentKind, (projectIds: readonly string[]) => Promise<readonly RecentRow[]>>;

export function recentReaders(client: SupabaseClient | null): RecentReaders {
  const recent = { recentLimit: RECENT_ACTIVITY_ENTRIES };
  return {
    issue: async (ids) => (await listIssuesForProjects(client, ids, recent)).map((r) => ({ ...r, label: r.title })),
    rfi: async (ids) => (await listRfisForProjects(client, ids, recent)).map((r) => ({ ...r, label: r.subject })),
    submittal: async (ids) => (await listSubmittalsForProjects(client, ids, recent)).map((r) => ({ ...r, label: r.title })),
    dailyLog: async (ids) =>
      (await listDailyLogsForProjects(client, ids, recent)).map((r) => ({ ...r, number: null, label: r.log_date })),
    inspection: async (ids) =>
      (await listInspectionLogsForProjects(client, ids, recent)).map((r) => ({ ...r, number: null, label: r.inspection_date })),
  };
}

function compareEntries(a: RecentActivityEntry, b: RecentActivityEntry): number {
  if (a.atMs !== b.atMs) {
    if (a.atMs === null) return 1;
    if (b.atMs === null) return -1;
    return b.atMs - a.atMs;
  }
  if (a.kind !== b.kind) return KIND_ORDER.indexOf(a.kind) - KIND_ORDER.indexOf(b.kind);
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

/** The latest entries of every kind; any failed query answers none at all. */
export async function loadRecentActivity(
  projects: readonly { readonly id: string; readonly name: string }[],
  readers: RecentReaders,
): Promise<RecentActivityEntry[]> {
  if (projects.length === 0) return [];
  const ids = projects.map((project) => project.id);
  const names = new Map(projects.map((project) => [project.id, project.name]));
  let lists: (readonly RecentRow[])[];
  try {
    lists = await Promise.all(KIND_ORDER.map((kind) => readers[kind](ids)));
  } catch {
    return [];
  }
  return KIND_ORDER.flatMap((kind, at) =>
    lists[at]!.map<RecentActivityEntry>((row) => {
      const time = row.updated_at || row.created_at || null;
      const ms = time === null ? NaN : Date.parse(time);
      return {
        projectId: row.project_id,
        projectName: names.get(row.project_id) ?? "",
        kind,
        id: row.id,
        number: row.number,
        label: row.label,
        status: row.status,
        at: time,
        atMs: Number.isNaN(ms) ? null : ms,
      };
    }),
  )
    .sort(compareEntries)
    .slice(0, RECENT_ACTIVITY_ENTRIES);
}
