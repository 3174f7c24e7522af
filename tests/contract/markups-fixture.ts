// People, a project and sheets for the markup contract tests: signed-up users with their own
// clients, one project owned by the first, members added straight in the database.
import type { SupabaseClient } from "@supabase/supabase-js";
import type { ProjectRole } from "../../web/core/identity/project-roles";
import { newMarkupId, type Markup } from "../../web/markups/markup";
import { rectPoints, testMarkup } from "../../web/markups/testMarkup";
import { createMarkupService, type MarkupService } from "../../web/markups/service";
import type { TestServer } from "./harness";

export interface MarkupPerson {
  id: string;
  email: string;
  client: SupabaseClient;
  markups: MarkupService;
}

export const FIXTURE_PASSWORD = "pass-word-1";

export async function signedUp(server: TestServer, name: string): Promise<MarkupPerson> {
  const client = server.client();
  const email = `${name}-${crypto.randomUUID().slice(0, 8)}@example.com`;
  const { data, error } = await client.auth.signUp({ email, password: FIXTURE_PASSWORD, options: { data: { name } } });
  if (error || !data.user) throw new Error(`sign-up of ${name} failed: ${error?.message}`);
  return { id: data.user.id, email, client, markups: createMarkupService(client) };
}

export async function createProject(owner: MarkupPerson, members: [MarkupPerson, ProjectRole][], server: TestServer) {
  const { data, error } = await owner.client.from("projects").insert({ name: "Markup site" }).select("id").single();
  if (error) throw new Error(error.message);
  const projectId = (data as { id: string }).id;
  for (const [person, role] of members) {
    await server.sql(
      `insert into public.project_members (project_id, user_id, role, status) values ('${projectId}', '${person.id}', '${role}', 'active')`,
    );
  }
  return projectId;
}

export async function createSheet(owner: MarkupPerson, projectId: string, sheetNo = crypto.randomUUID().slice(0, 8)): Promise<string> {
  const { data, error } = await owner.client
    .from("sheets")
    .insert({ project_id: projectId, name: sheetNo, sheet_no: sheetNo })
    .select("id")
    .single();
  if (error) throw new Error(error.message);
  return (data as { id: string }).id;
}

/** A small rectangle markup with a fresh id. */
export function rect(fields: Partial<Markup> = {}): Markup {
  const now = new Date();
  return testMarkup({ id: newMarkupId(), geometry: { type: "rect", points: rectPoints(0, 0, 10, 10) }, createdAt: now, updatedAt: now, ...fields });
}

export function edit(markup: Markup, fields: Partial<Markup> = {}): Markup {
  return { ...markup, ...fields, updatedAt: new Date(markup.updatedAt.getTime() + 1000) };
}

/** Rows of a sheet as the database holds them, for checks that row security would hide. */
export async function rowsOf(server: TestServer, sheetId: string): Promise<Record<string, string>[]> {
  const out = await server.sql(
    `select coalesce(json_agg(json_build_object('ann_id', ann_id, 'author', author, 'visibility', visibility,
       'deleted_at', deleted_at, 'project_id', project_id, 'review_status', review_status, 'updated_at', updated_at,
       'payload', payload) order by created_at, id), '[]') from public.markups where sheet_id = '${sheetId}'`,
  );
  return JSON.parse(out) as Record<string, string>[];
}

/** Everyone a refusal table needs: an owner's project with an editor, a reviewer and a
 *  viewer, and a stranger with a project and sheet of their own. */
export interface RoleCast {
  owner: MarkupPerson;
  editor: MarkupPerson;
  reviewer: MarkupPerson;
  viewer: MarkupPerson;
  stranger: MarkupPerson;
  projectId: string;
  otherProjectId: string;
  sheetId: string;
  otherSheetId: string;
}

export async function castOfRoles(server: TestServer): Promise<RoleCast> {
  const [owner, editor, reviewer, viewer, stranger] = await Promise.all(
    ["owner", "editor", "reviewer", "viewer", "stranger"].map((name) => signedUp(server, name)),
  );
  const projectId = await createProject(owner!, [[editor!, "editor"], [reviewer!, "reviewer"], [viewer!, "viewer"]], server);
  const otherProjectId = await createProject(stranger!, [], server);
  const sheetId = await createSheet(owner!, projectId);
  const otherSheetId = await createSheet(stranger!, otherProjectId);
  return { owner: owner!, editor: editor!, reviewer: reviewer!, viewer: viewer!, stranger: stranger!, projectId, otherProjectId, sheetId, otherSheetId };
}
