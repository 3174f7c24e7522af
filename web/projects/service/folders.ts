// Dashboard folders: private to the person who made them.
import type { SupabaseClient } from "@supabase/supabase-js";
import { fail } from "../../core/backend/answers";
import { requireClient } from "../../core/backend/client";
import { readAllPages } from "../../core/backend/pages";
import { ApiError } from "../../core/diag/api-error";
import { toFolderEntry } from "./view-models";
import type { FolderEntry, FolderRow } from "./types";

export async function listProjectFolders(client: SupabaseClient | null): Promise<FolderEntry[]> {
  const c = requireClient(client);
  const rows = await readAllPages<FolderRow>((from, to) =>
    c.from("project_folders").select("id, name, created_at").order("created_at").order("id").range(from, to),
  );
  return rows.map(toFolderEntry);
}

export async function createProjectFolder(client: SupabaseClient | null, name: string): Promise<FolderEntry> {
  const c = requireClient(client);
  const { data: session } = await c.auth.getSession();
  const uid = session.session?.user.id;
  if (!uid) throw new ApiError("authRequired");
  const { data, error } = await c.from("project_folders").insert({ owner_id: uid, name: name.trim() }).select("id, name, created_at").single();
  fail(error);
  return toFolderEntry(data as FolderRow);
}

export async function renameProjectFolder(client: SupabaseClient | null, folderId: string, name: string): Promise<void> {
  const { error } = await requireClient(client).from("project_folders").update({ name: name.trim() }).eq("id", folderId);
  fail(error);
}

export async function deleteProjectFolder(client: SupabaseClient | null, folderId: string): Promise<void> {
  const { error } = await requireClient(client).from("project_folders").delete().eq("id", folderId);
  fail(error);
}
