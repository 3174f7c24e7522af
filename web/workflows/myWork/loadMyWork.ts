// The personal work list: what is assigned to me or waiting on me, across my projects.
import type { SupabaseClient } from "@supabase/supabase-js";
import { listIssuesForProjects } from "../issues/service";
import { RECORD_SOURCES } from "../record-sources";
import { formatLocalDate, isWorkflowOverdue, workflowDoneStatuses } from "../status";

export type WorkKind = "issue" | "rfi" | "submittal";

export interface MyWorkItem {
  readonly projectId: string;
  readonly projectName: string;
  readonly kind: WorkKind;
  readonly id: string;
  readonly number: number;
  readonly title: string;
  readonly status: string;
  readonly due: string | null;
  readonly overdue: boolean;
}

export interface WorkRecord {
  readonly id: string;
  readonly project_id: string;
  readonly number: number;
  readonly title: string;
  readonly status: string;
  readonly due_date: string | null;
}

export type WorkReaders = Record<WorkKind, (projectIds: readonly string[], userId: string) => Promise<readonly WorkRecord[]>>;

export function workReaders(client: SupabaseClient | null): WorkReaders {
  return {
    issue: (ids, me) => listIssuesForProjects(client, ids, { assignee: me }),
    rfi: async (ids, me) =>
      ((await RECORD_SOURCES.rfi?.listBallInCourt(client, ids, me)) ?? []).map((rfi) => ({ ...rfi, title: rfi.subject })),
    submittal: async (ids, me) => (await RECORD_SOURCES.submittal?.listBallInCourt(client, ids, me)) ?? [],
  };
}

const KIND_ORDER: Record<WorkKind, number> = { issue: 0, rfi: 1, submittal: 2 };

export function compareWork(a: MyWorkItem, b: MyWorkItem): number {
  if (a.overdue !== b.overdue) return a.overdue ? -1 : 1;
  if (!a.due !== !b.due) return a.due ? -1 : 1;
  if (a.due && b.due && a.due !== b.due) return a.due < b.due ? -1 : 1;
  if (a.kind !== b.kind) return KIND_ORDER[a.kind] - KIND_ORDER[b.kind];
  return a.number - b.number;
}

export async function loadMyWork(
  projects: readonly { readonly id: string; readonly name: string }[],
  userId: string,
  readers: WorkReaders,
  today: string = formatLocalDate(),
): Promise<MyWorkItem[]> {
  if (projects.length === 0) return [];
  const ids = projects.map((project) => project.id);
  const names = new Map(projects.map((project) => [project.id, project.name]));
  const kinds: WorkKind[] = ["issue", "rfi", "submittal"];
  let lists: (readonly WorkRecord[])[];
  try {
    lists = await Promise.all(kinds.map((kind) => readers[kind](ids, userId)));
  } catch {
    return [];
  }
  const items = kinds.flatMap((kind, at) =>
    lists[at]!
      .filter((record) => !workflowDoneStatuses[kind].has(record.status))
      .map<MyWorkItem>((record) => ({
        projectId: record.project_id,
        projectName: names.get(record.project_id) ?? "",
        kind,
        id: record.id,
        number: record.number,
        title: record.title,
        status: record.status,
        due: record.due_date,
        overdue: isWorkflowOverdue(record.due_date, kind, record.status, today),
      })),
  );
  return items.sort(compareWork);
}
