// The console's calls. Every check lies on the server: these only shape the answers. Reads
// raise their error for the list loader; writes answer {ok, error} with the backend's message.
import type { SupabaseClient } from "@supabase/supabase-js";
import { fail } from "../core/backend/answers";
import { NOT_CONFIGURED, supabase } from "../core/backend/client";
import { KNOWN_FEATURES, type ProjectFeature } from "../core/features";

export type OrgRole = "owner" | "admin" | "member" | "guest";
export const ORG_ROLES: readonly OrgRole[] = ["owner", "admin", "member", "guest"];

export interface AdminOrg {
  org_id: string;
  org_name: string;
  business_no: string | null;
  created_at: string | null;
  member_count: number;
  project_count: number;
  owner_emails: string[];
  features: ProjectFeature[];
}
export interface AdminOrgMember {
  user_id: string;
  email: string;
  name: string | null;
  role: OrgRole;
  joined_at: string;
}
export interface AdminOrgProject {
  id: string;
  name: string;
  owner_email: string | null;
  created_at: string;
}
export interface AdminOrgDetail {
  members: AdminOrgMember[];
  projects: AdminOrgProject[];
}
export interface AdminUser {
  id: string;
  name: string;
  email: string;
  created_at: string;
  project_count: number;
  is_admin: boolean;
}
export interface AdminUserFeatures {
  user_id: string;
  features: ProjectFeature[];
}
export interface WriteResult {
  ok: boolean;
  error?: string;
  id?: string;
}

const knownFeatures = (value: unknown): ProjectFeature[] =>
  Array.isArray(value) ? KNOWN_FEATURES.filter((f) => value.includes(f)) : [];
const texts = (value: unknown): string[] => (Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : []);
const list = (value: unknown): Record<string, unknown>[] => (Array.isArray(value) ? value : []);

async function read(client: SupabaseClient | null, procedure: string, args?: Record<string, unknown>): Promise<unknown> {
  if (!client) throw new Error(NOT_CONFIGURED);
  const { data, error } = await client.rpc(procedure, args);
  fail(error);
  return data;
}

/** A write's answer; `accept` says which answers count as done. */
async function write(
  client: SupabaseClient | null,
  procedure: string,
  args: Record<string, unknown>,
  accept: (data: unknown) => boolean,
): Promise<WriteResult & { data?: unknown }> {
  if (!client) return { ok: false, error: NOT_CONFIGURED };
  try {
    const { data, error } = await client.rpc(procedure, args);
    if (error) return { ok: false, error: error.message };
    return accept(data) ? { ok: true, data } : { ok: false };
  } catch (error) {
    return { ok: false, error: error instanceof Error ? error.message : String(error) };
  }
}
const isTrue = (data: unknown) => data === true;

export async function adminListOrgs(client: SupabaseClient | null = supabase): Promise<AdminOrg[]> {
  return list(await read(client, "admin_list_orgs")).map((row) => ({
    org_id: String(row.org_id),
    org_name: typeof row.org_name === "string" ? row.org_name : "",
    business_no: typeof row.business_no === "string" ? row.business_no : null,
    created_at: typeof row.created_at === "string" ? row.created_at : null,
    member_count: Number(row.member_count) || 0,
    project_count: Number(row.project_count) || 0,
    owner_emails: texts(row.owner_emails),
    features: knownFeatures(row.features),
  }));
}

export async function adminOrgDetail(org: string, client: SupabaseClient | null = supabase): Promise<AdminOrgDetail> {
  const data = ((await read(client, "admin_org_detail", { p_org: org })) ?? {}) as Record<string, unknown>;
  return {
    members: list(data.members).map((m) => ({
      user_id: String(m.user_id),
      email: String(m.email ?? ""),
      name: typeof m.name === "string" ? m.name : null,
      role: ORG_ROLES.includes(m.role as OrgRole) ? (m.role as OrgRole) : "member",
      joined_at: String(m.joined_at ?? ""),
    })),
    projects: list(data.projects).map((p) => ({
      id: String(p.id),
      name: String(p.name ?? ""),
      owner_email: typeof p.owner_email === "string" ? p.owner_email : null,
      created_at: String(p.created_at ?? ""),
    })),
  };
}

export async function adminCreateOrg(name: string, businessNo: string, ownerEmail: string, client: SupabaseClient | null = supabase): Promise<WriteResult> {
  const result = await write(client, "admin_create_org", { p_name: name, p_business_no: businessNo || null, p_owner_email: ownerEmail }, (d) => typeof d === "string");
  return result.ok ? { ok: true, id: result.data as string } : { ok: false, error: result.error };
}

export const adminSetOrgMember = (org: string, email: string, role: OrgRole | null, client: SupabaseClient | null = supabase) =>
  write(client, "admin_set_org_member", { p_org: org, p_email: email, p_role: role }, () => true);

export const adminUpdateOrg = (org: string, name: string, businessNo: string, client: SupabaseClient | null = supabase) =>
  write(client, "admin_update_org", { p_org: org, p_name: name, p_business_no: businessNo || null }, isTrue);

export const adminSetOrgFeature = (org: string, feature: ProjectFeature, on: boolean, client: SupabaseClient | null = supabase) =>
  write(client, "admin_set_org_feature", { p_org: org, p_feature: feature, p_enabled: on }, (d) => d === on);

export async function adminListUsers(client: SupabaseClient | null = supabase): Promise<AdminUser[]> {
  try {
    return list(await read(client, "admin_list_users")).map((u) => ({
      id: String(u.id),
      name: typeof u.name === "string" ? u.name : "",
      email: typeof u.email === "string" ? u.email : "",
      created_at: String(u.created_at ?? ""),
      project_count: Number(u.project_count) || 0,
      is_admin: u.is_admin === true,
    }));
  } catch {
    return [];
  }
}

export const adminSetAppAdmin = (user: string, on: boolean, client: SupabaseClient | null = supabase) =>
  write(client, "admin_set_app_admin", { p_user: user, p_on: on }, isTrue);

export async function adminListUserFeatures(client: SupabaseClient | null = supabase): Promise<AdminUserFeatures[]> {
  return list(await read(client, "admin_list_user_features")).map((row) => ({ user_id: String(row.user_id), features: knownFeatures(row.features) }));
}

export const adminSetUserFeature = (user: string, feature: ProjectFeature, on: boolean, client: SupabaseClient | null = supabase) =>
  write(client, "admin_set_user_feature", { p_user: user, p_feature: feature, p_enabled: on }, (d) => d === on);
