// Projects: the dashboard list with everything its cards show, and the project row's writes.
import type { SupabaseClient } from "@supabase/supabase-js";
import { fail } from "../../core/backend/answers";
import { requireClient } from "../../core/backend/client";
import { readAllPages } from "../../core/backend/pages";
import { ApiError } from "../../core/diag/api-error";
import { avatarColor } from "../../core/identity/avatar-color";
import { identityMap, type IdentityRow, type MemberIdentity } from "../../core/identity/identities";
import { hasProjectPermission } from "../../core/identity/project-roles";
import { translatorFor } from "../../text/translator";
import { readByIds } from "./chunks";
import { ensurePageSheetThumbnail } from "./page-thumbnails";
import { DRAWINGS_BUCKET } from "./sheet-files";
import { toProjectView } from "./view-models";
import {
  DEFAULT_PROJECT_COLOR,
  type InvitationRow,
  type Me,
  type MemberRow,
  type ProjectRow,
  type ProjectView,
  type SheetRow,
  type SheetView,
} from "./types";

const COVER_URL_SECONDS = 604_800;
const BACKFILLS_PER_LOAD = 3;
const PROJECT_COLUMNS =
  "id, name, site, client, code, color, owner_id, org_id, folder_id, favorite, lat, lng, project_type, created_at, updated_at";

export interface LoadProjectsOptions {
  /** Starts a thumbnail for a sheet of a project without any; not awaited; the page's cache by default. */
  backfillThumbnail?: (projectId: string, sheet: SheetView) => void;
}

function groupBy<T>(rows: readonly T[], key: (row: T) => string): Map<string, T[]> {
  const map = new Map<string, T[]>();
  for (const row of rows) {
    const k = key(row);
    const list = map.get(k);
    if (list) list.push(row);
    else map.set(k, [row]);
  }
  return map;
}

async function memberIdentities(client: SupabaseClient): Promise<Map<string, MemberIdentity>> {
  try {
    const { data, error } = await client.rpc("project_member_identities");
    return error ? new Map() : identityMap((data ?? []) as IdentityRow[]);
  } catch {
    return new Map();
  }
}

async function coverUrls(client: SupabaseClient, paths: string[]): Promise<Map<string, string>> {
  const urls = new Map<string, string>();
  if (paths.length === 0) return urls;
  try {
    const { data, error } = await client.storage.from(DRAWINGS_BUCKET).createSignedUrls(paths, COVER_URL_SECONDS);
    if (error) return urls;
    for (const entry of data ?? []) if (entry.path && entry.signedUrl) urls.set(entry.path, entry.signedUrl);
  } catch {
    // Covers are decoration; the cards show their placeholder.
  }
  return urls;
}

export async function loadProjects(client: SupabaseClient | null, me: Me, options: LoadProjectsOptions = {}): Promise<ProjectView[]> {
  const c = requireClient(client);
  const projects = await readAllPages<ProjectRow>((from, to) =>
    c.from("projects").select(PROJECT_COLUMNS).order("updated_at", { ascending: false }).order("id").range(from, to),
  );
  if (projects.length === 0) return [];
  const ids = projects.map((p) => p.id);
  const [sheets, members, invitations, identities] = await Promise.all([
    readByIds<SheetRow>(ids, (chunk, from, to) =>
      c.from("sheets").select("*").in("project_id", chunk).eq("is_current", true).order("created_at").order("id").range(from, to),
    ),
    readByIds<MemberRow>(ids, (chunk, from, to) =>
      c
        .from("project_members")
        .select("project_id, user_id, role, status, invited_by, created_at")
        .in("project_id", chunk)
        .order("created_at")
        .order("user_id")
        .range(from, to),
    ),
    readByIds<InvitationRow>(ids, (chunk, from, to) =>
      c
        .from("invitations")
        .select("id, project_id, email, token, role, status, expires_at")
        .in("project_id", chunk)
        .eq("status", "pending")
        .order("created_at")
        .order("id")
        .range(from, to),
    ),
    memberIdentities(c),
  ]);
  const sheetsOf = groupBy(sheets, (s) => s.project_id);
  const membersOf = groupBy(members, (m) => m.project_id);
  const invitationsOf = groupBy(invitations, (i) => i.project_id);
  const coverPathOf = new Map<string, string>();
  for (const p of projects) {
    const path = sheetsOf.get(p.id)?.find((s) => s.thumbnail_path)?.thumbnail_path;
    if (path) coverPathOf.set(p.id, path);
  }
  const covers = await coverUrls(c, [...new Set(coverPathOf.values())]);
  const externalOrg = translatorFor("ko")("sh_org_external");
  const views = projects.map((p) => {
    const path = coverPathOf.get(p.id);
    return toProjectView(p, me, {
      sheets: sheetsOf.get(p.id) ?? [],
      members: membersOf.get(p.id) ?? [],
      invitations: invitationsOf.get(p.id) ?? [],
      identities,
      coverUrl: path ? (covers.get(path) ?? null) : null,
      externalOrg,
    });
  });
  startBackfills(views, coverPathOf, options.backfillThumbnail ?? ((project, sheet) => ensurePageSheetThumbnail(c, project, sheet)));
  return views;
}

// Only where my role may write the thumbnail; a viewer's attempt would fail on every load.
function startBackfills(views: ProjectView[], covered: Map<string, string>, backfill: (projectId: string, sheet: SheetView) => void): void {
  let started = 0;
  for (const view of views) {
    if (started >= BACKFILLS_PER_LOAD) return;
    if (covered.has(view.id) || !hasProjectPermission(view.myRole, "uploadSheets")) continue;
    const sheet = view.sheets.find((s) => s.storagePath && s.fileType !== "ifc");
    if (!sheet) continue;
    started++;
    backfill(view.id, sheet);
  }
}

export interface NewProject {
  name: string;
  site?: string;
  client?: string;
  code?: string;
  color?: string;
}

export async function createProject(client: SupabaseClient | null, me: Me, input: NewProject): Promise<ProjectView> {
  const c = requireClient(client);
  const { data, error } = await c
    .from("projects")
    .insert({
      name: input.name ?? "",
      site: input.site ?? "",
      client: input.client ?? "",
      code: input.code ?? "",
      color: input.color || DEFAULT_PROJECT_COLOR,
    })
    .select(PROJECT_COLUMNS)
    .single();
  fail(error);
  const row = data as ProjectRow;
  const view = toProjectView(row, me, {
    sheets: [],
    members: [],
    invitations: [],
    identities: new Map(),
    coverUrl: null,
    externalOrg: "",
  });
  const name = me.name;
  view.myRole = "owner";
  view.members = [
    {
      id: `optimistic-${row.id}`,
      name,
      email: me.email,
      org: "",
      role: "owner",
      status: "active",
      initial: name ? name.charAt(0).toUpperCase() : "?",
      color: avatarColor(me.id),
    },
  ];
  return view;
}

export interface ProjectFields {
  name?: string;
  site?: string;
  client?: string;
  code?: string;
  color?: string;
  favorite?: boolean;
  lat?: number | null;
  lng?: number | null;
  projectType?: string | null;
  folderId?: string | null;
}

export async function updateProject(client: SupabaseClient | null, projectId: string, fields: ProjectFields): Promise<void> {
  const c = requireClient(client);
  const { projectType, folderId, ...rest } = fields;
  const row: Record<string, unknown> = { ...rest, updated_at: new Date().toISOString() };
  if (projectType !== undefined) row.project_type = projectType;
  if (folderId !== undefined) row.folder_id = folderId;
  const { error } = await c.from("projects").update(row).eq("id", projectId);
  fail(error);
}

export async function moveProjectToFolder(client: SupabaseClient | null, projectId: string, folderId: string | null): Promise<void> {
  const { error } = await requireClient(client).from("projects").update({ folder_id: folderId }).eq("id", projectId);
  fail(error);
}

/** Deletes the project row, then whatever of its folder the row's own delete left behind. */
export async function deleteProjectWithFiles(client: SupabaseClient | null, projectId: string): Promise<void> {
  const c = requireClient(client);
  const { data, error } = await c.from("projects").delete().eq("id", projectId).select("id");
  fail(error);
  if (!data || data.length === 0) {
    throw new ApiError("projectDeleteDenied", `delete projects affected 0 rows (id=${projectId})`);
  }
  try {
    const bucket = c.storage.from(DRAWINGS_BUCKET);
    const { data: left } = await bucket.list(projectId, { limit: 1000 });
    const names = (left ?? []).filter((o) => o.id).map((o) => `${projectId}/${o.name}`);
    if (names.length > 0) await bucket.remove(names);
  } catch {
    // The project's delete already removed its objects in the same transaction.
  }
}
