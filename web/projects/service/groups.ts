// Member groups of a project (mentions in chat, the members tab's group manager). Without a
// backend, lists are empty and writes do nothing.
import type { SupabaseClient } from "@supabase/supabase-js";
import { fail } from "../../core/backend/answers";
import { readAllPages } from "../../core/backend/pages";

export const DEFAULT_GROUP_COLOR = "#6e56cf";

export interface ProjectGroup {
  id: string;
  project_id: string;
  name: string;
  color: string;
}

export interface ProjectGroupMember {
  group_id: string;
  user_id: string;
  project_id: string;
}

const GROUP_COLUMNS = "id, project_id, name, color";
const MEMBER_COLUMNS = "group_id, user_id, project_id";

export async function listProjectGroups(client: SupabaseClient | null, projectId: string): Promise<ProjectGroup[]> {
  if (!client) return [];
  return readAllPages<ProjectGroup>((from, to) =>
    client.from("project_groups").select(GROUP_COLUMNS).eq("project_id", projectId).order("name").order("id").range(from, to),
  );
}

export async function createProjectGroup(
  client: SupabaseClient | null,
  projectId: string,
  group: { name: string; color?: string },
): Promise<ProjectGroup | null> {
  if (!client) return null;
  const { data, error } = await client
    .from("project_groups")
    .insert({ project_id: projectId, name: group.name.trim(), color: group.color ?? DEFAULT_GROUP_COLOR })
    .select(GROUP_COLUMNS)
    .single();
  fail(error);
  return data as ProjectGroup;
}

export async function deleteProjectGroup(client: SupabaseClient | null, groupId: string): Promise<void> {
  if (!client) return;
  fail((await client.from("project_groups").delete().eq("id", groupId)).error);
}

export async function listProjectGroupMembers(client: SupabaseClient | null, projectId: string): Promise<ProjectGroupMember[]> {
  if (!client) return [];
  return readAllPages<ProjectGroupMember>((from, to) =>
    client.from("project_group_members").select(MEMBER_COLUMNS).eq("project_id", projectId).order("group_id").order("user_id").range(from, to),
  );
}

export async function addGroupMember(
  client: SupabaseClient | null,
  groupId: string,
  userId: string,
  projectId: string,
): Promise<ProjectGroupMember | null> {
  if (!client) return null;
  const { data, error } = await client
    .from("project_group_members")
    .insert({ group_id: groupId, user_id: userId, project_id: projectId })
    .select(MEMBER_COLUMNS)
    .single();
  fail(error);
  return data as ProjectGroupMember;
}

export async function removeGroupMember(client: SupabaseClient | null, groupId: string, userId: string): Promise<void> {
  if (!client) return;
  fail((await client.from("project_group_members").delete().eq("group_id", groupId).eq("user_id", userId)).error);
}
