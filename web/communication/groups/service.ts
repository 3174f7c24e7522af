// Member groups of a project, named by mentions. Without a backend: empty lists, nothing done.
import type { SupabaseClient } from "@supabase/supabase-js";
import { supabase } from "../../core/backend/client";
import { rowsOrThrow } from "../backend-call";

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

export async function listProjectGroups(projectId: string, client: SupabaseClient | null = supabase): Promise<ProjectGroup[]> {
  if (!client) return [];
  return rowsOrThrow<ProjectGroup[]>(await client.from("project_groups").select("id,project_id,name,color").eq("project_id", projectId).order("name"));
}

export async function createProjectGroup(
  projectId: string,
  fields: { name: string; color: string },
  client: SupabaseClient | null = supabase,
): Promise<ProjectGroup | null> {
  if (!client) return null;
  return rowsOrThrow<ProjectGroup>(
    await client.from("project_groups").insert({ project_id: projectId, name: fields.name.trim(), color: fields.color }).select().single(),
  );
}

export async function deleteProjectGroup(id: string, client: SupabaseClient | null = supabase): Promise<void> {
  if (client) rowsOrThrow(await client.from("project_groups").delete().eq("id", id));
}

export async function listProjectGroupMembers(projectId: string, client: SupabaseClient | null = supabase): Promise<ProjectGroupMember[]> {
  if (!client) return [];
  return rowsOrThrow<ProjectGroupMember[]>(await client.from("project_group_members").select("group_id,user_id,project_id").eq("project_id", projectId));
}

export async function addGroupMember(
  groupId: string,
  userId: string,
  projectId: string,
  client: SupabaseClient | null = supabase,
): Promise<ProjectGroupMember | null> {
  if (!client) return null;
  return rowsOrThrow<ProjectGroupMember>(
    await client.from("project_group_members").insert({ group_id: groupId, user_id: userId, project_id: projectId }).select().single(),
  );
}

export async function removeGroupMember(groupId: string, userId: string, client: SupabaseClient | null = supabase): Promise<void> {
  if (client) rowsOrThrow(await client.from("project_group_members").delete().eq("group_id", groupId).eq("user_id", userId));
}
