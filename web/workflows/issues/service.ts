// The issue data service over the backend. Lists read every page; writes that the server
// refuses silently (no row changed) are reported as refused, never as saved.
import type { SupabaseClient } from "@supabase/supabase-js";
import { fail } from "../../core/backend/answers";
import { requireClient } from "../../core/backend/client";
import { readAllPages } from "../../core/backend/pages";
import { DRAWINGS_BUCKET } from "../../projects/service/sheet-files";
import { issuePhotoTally } from "../status";
import type {
  Issue,
  IssueActivity,
  IssueComment,
  IssueDraft,
  IssuePatch,
  IssuePhoto,
  IssueStamp,
  IssueWatcher,
  PhotoPhase,
} from "./types";

type Client = SupabaseClient | null;

export const ISSUE_WRITE_REFUSED = "검측 항목을 찾을 수 없거나 바꿀 권한이 없습니다";

function changedOne(data: unknown[] | null): void {
  if (!data || data.length === 0) throw new Error(ISSUE_WRITE_REFUSED);
}

export async function listIssues(client: Client, projectId: string): Promise<Issue[]> {
  if (!client) return [];
  return readAllPages<Issue>((from, to) =>
    client.from("issues").select("*").eq("project_id", projectId).order("number").order("id").range(from, to),
  );
}

export async function listIssuesForProjects(
  client: Client,
  projectIds: readonly string[],
  options: { assignee?: string; recentLimit?: number } = {},
): Promise<Issue[]> {
  if (!client || projectIds.length === 0) return [];
  const base = () => {
    const query = client.from("issues").select("*").in("project_id", [...projectIds]);
    return options.assignee ? query.eq("assignee", options.assignee) : query;
  };
  if (options.recentLimit !== undefined) {
    const { data, error } = await base()
      .order("updated_at", { ascending: false, nullsFirst: false })
      .limit(options.recentLimit);
    fail(error);
    return (data ?? []) as Issue[];
  }
  return readAllPages<Issue>((from, to) => base().order("number").order("id").range(from, to));
}

export async function createIssue(client: Client, draft: IssueDraft): Promise<Issue> {
  const { data, error } = await requireClient(client).rpc("create_issue", {
    p_sheet: draft.sheetId,
    p_page: draft.page,
    p_x: draft.x,
    p_y: draft.y,
    p_title: draft.title,
    p_desc: draft.description ?? null,
    p_priority: draft.priority ?? "normal",
    p_assignee: draft.assignee ?? null,
    p_due: draft.due ?? null,
  });
  fail(error);
  return data as Issue;
}

/** `expected` is the status the user saw; a lost race comes back as "conflict…". */
export async function setIssueStatus(client: Client, id: string, status: string, expected: string | null): Promise<Issue> {
  const { data, error } = await requireClient(client).rpc("set_issue_status", {
    p_id: id,
    p_status: status,
    p_expected: expected,
  });
  fail(error);
  return data as Issue;
}

export async function assignIssue(client: Client, id: string, assignee: string | null): Promise<Issue> {
  const { data, error } = await requireClient(client).rpc("assign_issue", { p_id: id, p_assignee: assignee });
  fail(error);
  return data as Issue;
}

export async function updateIssue(client: Client, id: string, patch: IssuePatch): Promise<void> {
  if (Object.keys(patch).length === 0) return;
  const { data, error } = await requireClient(client).from("issues").update(patch).eq("id", id).select("id");
  fail(error);
  changedOne(data);
}

export async function deleteIssue(client: Client, id: string): Promise<void> {
  const { data, error } = await requireClient(client).from("issues").delete().eq("id", id).select("id");
  fail(error);
  changedOne(data);
}

/** `tieBreak` is a unique column of the table, so pages never overlap. */
async function listByIssue<T>(client: Client, table: string, issueId: string, tieBreak = "id"): Promise<T[]> {
  if (!client) return [];
  return readAllPages<T>((from, to) =>
    client.from(table).select("*").eq("issue_id", issueId).order("created_at").order(tieBreak).range(from, to),
  );
}

export const listIssueComments = (client: Client, issueId: string) =>
  listByIssue<IssueComment>(client, "issue_comments", issueId);
export const listIssueActivity = (client: Client, issueId: string) =>
  listByIssue<IssueActivity>(client, "issue_activity", issueId);
export const listIssuePhotos = (client: Client, issueId: string) =>
  listByIssue<IssuePhoto>(client, "issue_photos", issueId);

/** The server sets the author and the project from the issue. */
export async function addIssueComment(client: Client, issueId: string, body: string): Promise<IssueComment> {
  const { data, error } = await requireClient(client)
    .from("issue_comments")
    .insert({ issue_id: issueId, body })
    .select("*")
    .single();
  fail(error);
  return data as IssueComment;
}

export async function setIssuePhotoPhase(client: Client, photoId: string, phase: PhotoPhase | null): Promise<void> {
  const { data, error } = await requireClient(client).from("issue_photos").update({ phase }).eq("id", photoId).select("id");
  fail(error);
  changedOne(data);
}

export async function issuePhotoUrl(client: Client, path: string, bucket = DRAWINGS_BUCKET): Promise<string | null> {
  if (!client) return null;
  try {
    const { data, error } = await client.storage.from(bucket).createSignedUrl(path, 3600);
    return error || !data ? null : data.signedUrl;
  } catch {
    return null;
  }
}

export async function downloadFromDrawingsBucket(client: Client, path: string): Promise<Blob> {
  const { data, error } = await requireClient(client).storage.from(DRAWINGS_BUCKET).download(path);
  fail(error);
  return data as Blob;
}

export const listIssueWatchers = (client: Client, issueId: string) =>
  listByIssue<IssueWatcher>(client, "issue_watchers", issueId, "user_id");

/** Null when nobody is signed in; the server records who added the watcher. */
export async function addIssueWatcher(client: Client, issueId: string, userId: string): Promise<IssueWatcher | null> {
  const c = requireClient(client);
  const { data: session } = await c.auth.getSession();
  if (!session.session) return null;
  const { data, error } = await c.from("issue_watchers").insert({ issue_id: issueId, user_id: userId }).select("*").single();
  fail(error);
  return data as IssueWatcher;
}

export async function removeIssueWatcher(client: Client, issueId: string, userId: string): Promise<void> {
  const { data, error } = await requireClient(client)
    .from("issue_watchers")
    .delete()
    .eq("issue_id", issueId)
    .eq("user_id", userId)
    .select("user_id");
  fail(error);
  changedOne(data);
}

export async function listIssueStamps(client: Client, projectId: string): Promise<IssueStamp[]> {
  if (!client) return [];
  return readAllPages<IssueStamp>((from, to) =>
    client.from("issue_stamps").select("id, project_id, code, label, color").eq("project_id", projectId).order("code").order("id").range(from, to),
  );
}

export async function addIssueStamp(
  client: Client,
  projectId: string,
  stamp: { code: string; label: string; color: string },
): Promise<IssueStamp> {
  const { data, error } = await requireClient(client)
    .from("issue_stamps")
    .insert({ project_id: projectId, ...stamp })
    .select("id, project_id, code, label, color")
    .single();
  fail(error);
  return data as IssueStamp;
}

export async function deleteIssueStamp(client: Client, stampId: string): Promise<void> {
  const { data, error } = await requireClient(client).from("issue_stamps").delete().eq("id", stampId).select("id");
  fail(error);
  changedOne(data);
}

export async function countIssuePhotosByIssue(
  client: Client,
  projectId: string,
): Promise<Map<string, { total: number; before: number; after: number }>> {
  if (!client) return new Map();
  const rows = await readAllPages<{ issue_id: string; phase: string | null }>((from, to) =>
    client.from("issue_photos").select("issue_id, phase").eq("project_id", projectId).order("id").range(from, to),
  );
  const byIssue = new Map<string, { phase: string | null }[]>();
  for (const row of rows) {
    const photos = byIssue.get(row.issue_id);
    if (photos) photos.push(row);
    else byIssue.set(row.issue_id, [row]);
  }
  return new Map([...byIssue].map(([issueId, photos]) => [issueId, issuePhotoTally(photos)]));
}
