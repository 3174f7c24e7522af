// Project tags and their assignment to drawings. Without a backend, lists are empty.
import type { SupabaseClient } from "@supabase/supabase-js";
import { fail } from "../../core/backend/answers";
import { requireClient } from "../../core/backend/client";
import { readAllPages } from "../../core/backend/pages";

export const DEFAULT_TAG_COLOR = "#6b7280";
export const NAMED_LIST_MAX = 40;

export interface ProjectTag {
  id: string;
  project_id: string;
  name: string;
  color: string;
}

export interface SheetTag {
  sheet_id: string;
  tag_id: string;
  project_id: string;
}

const TAG_COLUMNS = "id, project_id, name, color";
const SHEET_TAG_COLUMNS = "sheet_id, tag_id, project_id";

export async function listProjectTags(client: SupabaseClient | null, projectId: string): Promise<ProjectTag[]> {
  if (!client) return [];
  return readAllPages<ProjectTag>((from, to) =>
    client.from("project_tags").select(TAG_COLUMNS).eq("project_id", projectId).order("name").order("id").range(from, to),
  );
}

export async function createProjectTag(
  client: SupabaseClient | null,
  projectId: string,
  tag: { name: string; color?: string },
): Promise<ProjectTag> {
  const { data, error } = await requireClient(client)
    .from("project_tags")
    .insert({ project_id: projectId, name: tag.name.trim(), color: tag.color ?? DEFAULT_TAG_COLOR })
    .select(TAG_COLUMNS)
    .single();
  fail(error);
  return data as ProjectTag;
}

export async function deleteProjectTag(client: SupabaseClient | null, tagId: string): Promise<void> {
  fail((await requireClient(client).from("project_tags").delete().eq("id", tagId)).error);
}

export async function listSheetTags(client: SupabaseClient | null, projectId: string): Promise<SheetTag[]> {
  if (!client) return [];
  return readAllPages<SheetTag>((from, to) =>
    client.from("sheet_tags").select(SHEET_TAG_COLUMNS).eq("project_id", projectId).order("sheet_id").order("tag_id").range(from, to),
  );
}

export async function attachSheetTag(client: SupabaseClient | null, sheetId: string, tagId: string, projectId: string): Promise<SheetTag> {
  const { data, error } = await requireClient(client)
    .from("sheet_tags")
    .insert({ sheet_id: sheetId, tag_id: tagId, project_id: projectId })
    .select(SHEET_TAG_COLUMNS)
    .single();
  fail(error);
  return data as SheetTag;
}

export async function detachSheetTag(client: SupabaseClient | null, sheetId: string, tagId: string): Promise<void> {
  fail((await requireClient(client).from("sheet_tags").delete().eq("sheet_id", sheetId).eq("tag_id", tagId)).error);
}
