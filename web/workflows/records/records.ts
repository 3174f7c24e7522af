// Pieces the RFI and submittal services share: child lists by their parent's key, writes
// that must change a row, attachments under "<project>/<kind>_<record>__<uuid>.<ext>" and
// how an attachment is named on screen.
import type { SupabaseClient } from "@supabase/supabase-js";
import { fail } from "../../core/backend/answers";
import { requireClient } from "../../core/backend/client";
import { readAllPages } from "../../core/backend/pages";
import { DRAWINGS_BUCKET } from "../../projects/service/sheet-files";

export type Client = SupabaseClient | null;

export const RECORD_WRITE_REFUSED = "기록을 찾을 수 없거나 바꿀 권한이 없습니다";

/** An update or delete the server let through without changing a row was refused. */
export function changedOne(data: unknown[] | null): void {
  if (!data || data.length === 0) throw new Error(RECORD_WRITE_REFUSED);
}

export async function listChildRows<T>(
  client: Client,
  table: string,
  key: string,
  parentId: string,
  order = "created_at",
): Promise<T[]> {
  if (!client) return [];
  return readAllPages<T>((from, to) =>
    client.from(table).select("*").eq(key, parentId).order(order).order("id").range(from, to),
  );
}

/** Watchers have no id column; they are ordered by time and user. */
export async function listWatcherRows<T>(client: Client, table: string, key: string, parentId: string): Promise<T[]> {
  if (!client) return [];
  return readAllPages<T>((from, to) =>
    client.from(table).select("*").eq(key, parentId).order("created_at").order("user_id").range(from, to),
  );
}

export async function listForProjects<T>(
  client: Client,
  table: string,
  projectIds: readonly string[],
  options: { ball?: string; recentLimit?: number },
): Promise<T[]> {
  if (!client || projectIds.length === 0) return [];
  const base = () => {
    const query = client.from(table).select("*").in("project_id", [...projectIds]);
    return options.ball ? query.eq("ball_in_court", options.ball) : query;
  };
  if (options.recentLimit !== undefined) {
    const { data, error } = await base()
      .order("updated_at", { ascending: false, nullsFirst: false })
      .limit(options.recentLimit);
    fail(error);
    return (data ?? []) as T[];
  }
  return readAllPages<T>((from, to) => base().order("number").order("id").range(from, to));
}

export async function updateRow(client: Client, table: string, id: string, patch: object): Promise<void> {
  if (!client || Object.keys(patch).length === 0) return;
  const { data, error } = await client.from(table).update(patch).eq("id", id).select("id");
  fail(error);
  changedOne(data);
}

export async function deleteRow(client: Client, table: string, id: string): Promise<void> {
  if (!client) return;
  const { data, error } = await client.from(table).delete().eq("id", id).select("id");
  fail(error);
  changedOne(data);
}

/** A procedure's answer, or its error raised with the backend's message. */
export async function callProcedure<T>(client: Client, name: string, args: Record<string, unknown>): Promise<T> {
  const { data, error } = await requireClient(client).rpc(name, args);
  fail(error);
  return data as T;
}

/** A status change through its procedure, with the status the client shows as expected. */
export const statusProcedure =
  <T>(name: string) =>
  (client: Client, id: string, status: string, expected: string | null): Promise<T> =>
    callProcedure<T>(client, name, { p_id: id, p_status: status, p_expected: expected });

/** Who must act now: a member, or null for nobody. */
export const ballProcedure =
  <T>(name: string) =>
  (client: Client, id: string, ball: string | null): Promise<T> =>
    callProcedure<T>(client, name, { p_id: id, p_ball: ball });

export async function insertComment<T>(client: Client, table: string, key: string, parentId: string, body: string): Promise<T> {
  const { data, error } = await requireClient(client).from(table).insert({ [key]: parentId, body }).select("*").single();
  fail(error);
  return data as T;
}

export async function insertWatcher<T>(client: Client, table: string, key: string, parentId: string, userId: string): Promise<T> {
  const { data, error } = await requireClient(client).from(table).insert({ [key]: parentId, user_id: userId }).select("*").single();
  fail(error);
  return data as T;
}

export async function deleteWatcher(client: Client, table: string, key: string, parentId: string, userId: string): Promise<void> {
  if (!client) return;
  const { data, error } = await client.from(table).delete().eq(key, parentId).eq("user_id", userId).select("user_id");
  fail(error);
  changedOne(data);
}

/** The file name's extension in lower case, else the MIME subtype up to any "+", else "bin". */
export function attachmentExtension(file: { readonly name?: string; readonly type?: string }): string {
  const name = file.name ?? "";
  const dot = name.lastIndexOf(".");
  if (dot > 0 && dot < name.length - 1) return name.slice(dot + 1).toLowerCase();
  const subtype = (file.type ?? "").split("/")[1]?.split("+")[0]?.toLowerCase();
  return subtype || "bin";
}

export function recordStoragePath(kind: "rfi" | "submittal", projectId: string, recordId: string, extension: string): string {
  return `${projectId}/${kind}_${recordId}__${crypto.randomUUID()}.${extension}`;
}

const STORED_NAME = /^(.*)__[0-9a-fA-F-]+\.([^.]+)$/u;

/** The caption when not blank; else the stored name without its random part; else the stored name. */
export function attachmentDisplayName(attachment: { readonly caption?: string | null; readonly storage_path: string }): string {
  if (attachment.caption && attachment.caption.trim() !== "") return attachment.caption;
  const fileName = attachment.storage_path.split("/").pop() ?? attachment.storage_path;
  const match = STORED_NAME.exec(fileName);
  return match ? `${match[1]}.${match[2]}` : fileName;
}

/** Upload without overwrite, then the row; a refused row takes its object back. */
export async function uploadRecordAttachment<T>(
  client: Client,
  table: string,
  path: string,
  file: File,
  row: Record<string, unknown>,
): Promise<T> {
  const c = requireClient(client);
  const storage = c.storage.from(DRAWINGS_BUCKET);
  const upload = await storage.upload(path, file, { upsert: false, contentType: file.type || "application/octet-stream" });
  if (upload.error) throw new Error(upload.error.message);
  const { data, error } = await c.from(table).insert({ ...row, storage_path: path }).select("*").single();
  if (error) {
    await storage.remove([path]).catch(() => undefined);
    throw new Error(error.message);
  }
  return data as T;
}

/** A signed URL valid one hour, or null. */
export async function signedAttachmentUrl(client: Client, path: string): Promise<string | null> {
  if (!client) return null;
  try {
    const { data, error } = await client.storage.from(DRAWINGS_BUCKET).createSignedUrl(path, 3600);
    return error || !data ? null : data.signedUrl;
  } catch {
    return null;
  }
}

/** A member's name, else the start of the user id. */
export function memberNameOf(members: readonly { readonly id: string; readonly name: string }[]): (userId: string) => string {
  return (userId) => members.find((m) => m.id === userId)?.name || userId.slice(0, 8);
}

/** The date part of a stored time, or "—". */
export const shortDate = (value: string | null | undefined): string => (value ? value.slice(0, 10) : "—");

/** A drawing as the record screens name it: code and name joined by " · ", or the name. */
export function sheetLabel(sheet: { readonly code: string; readonly name: string }): string {
  return sheet.code ? `${sheet.code} · ${sheet.name}` : sheet.name;
}

/**
 * The comments, activity, watchers and attachments of one record family: tables named
 * "<family>_comments" and so on, each keyed by the parent's column.
 */
export function recordChildren<Comment, Activity, Watcher, Attachment>(family: "rfi" | "submittal", key: string) {
  const table = (name: string) => `${family}_${name}`;
  return {
    family,
    listComments: (client: Client, id: string) => listChildRows<Comment>(client, table("comments"), key, id),
    addComment: (client: Client, id: string, body: string) => insertComment<Comment>(client, table("comments"), key, id, body),
    listActivity: (client: Client, id: string) => listChildRows<Activity>(client, table("activity"), key, id),
    listWatchers: (client: Client, id: string) => listWatcherRows<Watcher>(client, table("watchers"), key, id),
    addWatcher: (client: Client, id: string, userId: string) => insertWatcher<Watcher>(client, table("watchers"), key, id, userId),
    removeWatcher: (client: Client, id: string, userId: string) => deleteWatcher(client, table("watchers"), key, id, userId),
    listAttachments: (client: Client, id: string) => listChildRows<Attachment>(client, table("attachments"), key, id),
    storagePath: (projectId: string, id: string, extension: string) => recordStoragePath(family, projectId, id, extension),
    uploadAttachment: (client: Client, projectId: string, id: string, file: File, row: Record<string, unknown> = {}) =>
      uploadRecordAttachment<Attachment>(
        client,
        table("attachments"),
        recordStoragePath(family, projectId, id, attachmentExtension(file)),
        file,
        { [key]: id, project_id: projectId, caption: "", ...row },
      ),
    attachmentUrl: signedAttachmentUrl,
  };
}

export type RecordChildren<Comment, Activity, Watcher, Attachment> = ReturnType<
  typeof recordChildren<Comment, Activity, Watcher, Attachment>
>;
