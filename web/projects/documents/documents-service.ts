// Project documents: rows of `project_documents` with their files in the drawings bucket.
import type { SupabaseClient } from "@supabase/supabase-js";
import { fail } from "../../core/backend/answers";
import { requireClient } from "../../core/backend/client";
import { readAllPages } from "../../core/backend/pages";
import { DRAWINGS_BUCKET } from "../service";

export const DOCUMENT_TYPES = ["pdf", "xlsx", "xls", "docx", "hwpx", "png", "jpg", "webp"] as const;
export const DOCUMENT_ACCEPT = DOCUMENT_TYPES.map((t) => `.${t}`).join(",");

export interface ProjectDocument {
  id: string;
  group_id: string;
  project_id: string;
  kind: string | null;
  title: string;
  file_name: string;
  storage_path: string;
  file_type: string;
  file_size: number;
  is_current: boolean;
  created_at: string;
}

const COLUMNS = "id, group_id, project_id, kind, title, file_name, storage_path, file_type, file_size, is_current, created_at";

/** The file's extension in lower case, or "" when it has none. */
export function fileExtension(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : "";
}

export function isDocumentType(ext: string): boolean {
  return (DOCUMENT_TYPES as readonly string[]).includes(ext);
}

export function documentPath(projectId: string, id: string, ext: string): string {
  return `${projectId}/doc_${id}.${ext}`;
}

/** Bytes under 1024 as "B", under 1 MiB as rounded "KB", else "MB" with one decimal. */
export function documentSize(bytes: number): string {
  if (bytes < 1024) return `${bytes}B`;
  if (bytes < 1024 * 1024) return `${Math.round(bytes / 1024)}KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)}MB`;
}

export async function listProjectDocuments(client: SupabaseClient | null, projectId: string): Promise<ProjectDocument[]> {
  const c = requireClient(client);
  return readAllPages<ProjectDocument>((from, to) =>
    c.from("project_documents").select(COLUMNS).eq("project_id", projectId).eq("is_current", true)
      .order("created_at", { ascending: false }).order("id").range(from, to),
  );
}

export class UnsupportedDocumentType extends Error {
  constructor(readonly ext: string) {
    super(`unsupported document type: ${ext}`);
  }
}

/** Stores the file (never over another), then writes its row; a refused row takes its file back. */
export async function uploadProjectDocument(
  client: SupabaseClient | null,
  projectId: string,
  file: File,
  fields: { title: string; kind: string | null },
): Promise<ProjectDocument> {
  const c = requireClient(client);
  const ext = fileExtension(file.name);
  if (!isDocumentType(ext)) throw new UnsupportedDocumentType(ext);
  const id = crypto.randomUUID();
  const path = documentPath(projectId, id, ext);
  const bucket = c.storage.from(DRAWINGS_BUCKET);
  const stored = await bucket.upload(path, file, { upsert: false, contentType: file.type || "application/octet-stream" });
  fail(stored.error);
  const { data, error } = await c
    .from("project_documents")
    .insert({ id, group_id: id, project_id: projectId, kind: fields.kind, title: fields.title, file_name: file.name, storage_path: path, file_type: ext, file_size: file.size })
    .select(COLUMNS)
    .single();
  if (error) {
    const removed = await bucket.remove([path]).catch((failure: unknown) => ({ error: failure }));
    if (removed.error) console.warn("[projectDocumentsApi] upload rollback failed", path);
    throw new Error(error.message);
  }
  return data as ProjectDocument;
}

export async function downloadProjectDocument(client: SupabaseClient | null, doc: ProjectDocument): Promise<Blob> {
  const { data, error } = await requireClient(client).storage.from(DRAWINGS_BUCKET).download(doc.storage_path);
  fail(error);
  if (!data) throw new Error("empty download");
  return data;
}
