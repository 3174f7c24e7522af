// An API token reaches its owner's rows only in the projects its agent was granted, on every
// table and procedure a token can reach, even where a policy only asks whose row it is.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startServer, type TestServer } from "./harness";
import { createProject, createSheet, signedUp, type MarkupPerson } from "./markups-fixture";

// Token-reachable tables without the narrowing policy, and why a token cannot reach beyond its projects there.
const NOT_NARROWED: Record<string, string> = {
  projects: "read by id through token_allows_project; changed through has_project_permission; a token with project:create makes new projects",
  project_type_fields: "a shared catalogue of field names, the same for everyone",
};
// Token-reachable definer procedures that read auth.uid() and reach their project through a helper the rule does not list.
const PROCEDURE_REASONS: Record<string, string> = {
  add_markup_comment: "writable_rfq checks the caller's role in the quotation's project",
  post_chat_pin_draft: "locked_open_pin_draft asks can_read_channel about the draft's channel",
};
const NARROWING_HELPERS = /(project_role|has_project_permission|has_[a-z_]+_rights|is_active_project_member|caller_may_view|can_read_channel|my_project_ids|token_allows_project|token_granted_projects|sheet_project|_project_of)\(/;

let server: TestServer;
let owner: MarkupPerson;
let granted: string;
let ungranted: string;
let token: string;

interface Seeded { notification: string; message: string; reaction: string }
const seeded: Record<string, Seeded> = {};

async function seed(projectId: string): Promise<Seeded> {
  const sheetId = await createSheet(owner, projectId);
  const channel = (await owner.client.from("channels").select("id").eq("project_id", projectId).eq("is_default", true).single()).data as { id: string };
  const message = await owner.client.from("messages").insert({ channel_id: channel.id, body: "타설 일정" }).select("id").single();
  if (message.error) throw new Error(message.error.message);
  const reaction = await owner.client.from("message_reactions").insert({ message_id: message.data.id, emoji: "👍" }).select("id").single();
  if (reaction.error) throw new Error(reaction.error.message);
  const meeting = await owner.client.from("meetings").insert({ project_id: projectId, title: "공정 회의", held_at: "2026-12-16", body: "회의록" }).select("id").single();
  if (meeting.error) throw new Error(meeting.error.message);
  const task = await owner.client.from("meeting_tasks").insert({ project_id: projectId, meeting_id: meeting.data.id, title: "도면 확인" });
  if (task.error) throw new Error(task.error.message);
  const decision = await owner.client.rpc("create_project_decision", {
    p_project_id: projectId, p_title: "타설 확정", p_rationale: "", p_evidence_refs: [], p_idempotency_key: `d:${projectId}`,
  });
  if (decision.error) throw new Error(decision.error.message);
  await server.sql(`insert into public.markups (sheet_id, project_id, ann_id, author, visibility, kind, payload)
    values ('${sheetId}', '${projectId}', 'a_${projectId.slice(0, 8)}', '${owner.id}', 'private', 'rect', '{}')`);
  const notification = await server.sql(`with made as (insert into public.notifications (user_id, kind, project_id, dedupe_key)
    values ('${owner.id}', 'mention', '${projectId}', 'seed:${projectId}') returning id) select id from made`);
  return { notification, message: message.data.id, reaction: reaction.data.id };
}

beforeAll(async () => {
  server = await startServer();
  owner = await signedUp(server, "owner");
  [granted, ungranted] = [await createProject(owner, [], server), await createProject(owner, [], server)];
  for (const project of [granted, ungranted]) seeded[project] = await seed(project);
  const agent = await owner.client.from("agents").insert({ name: "좁힌 에이전트" }).select("id").single();
  await owner.client.from("agent_project_grants").insert({ agent_id: agent.data!.id, project_id: granted });
  const everyScope = (await server.sql("select array_to_string(public.api_token_scopes(), ',')")).split(",");
  const issued = await owner.client.rpc("create_api_token", { p_name: "전부", p_agent_id: agent.data!.id, p_scopes: everyScope, p_ttl_hours: 720 });
  if (issued.error) throw new Error(issued.error.message);
  token = (issued.data as { token: string }).token;
}, 90_000);
afterAll(async () => server?.stop());

const reachableTables = async () =>
  (await server.sql(`select distinct target from public.api_token_scope_map where verb <> 'execute' order by 1`)).split("\n");

describe("token project narrowing", () => {
  it("holds every token-reachable table to the granted projects, and names a reason for the rest", async () => {
    const unnarrowed = (await server.sql(`
      select m.target from (select distinct target from public.api_token_scope_map where verb <> 'execute') m
       where not exists (select 1 from pg_policies p where p.schemaname = 'public' and p.tablename = m.target
                           and p.policyname = 'token_granted_projects' and p.permissive = 'RESTRICTIVE' and p.cmd = 'ALL'
                           and p.qual like '%token_granted_projects()%' and p.with_check like '%token_granted_projects()%')
       order by 1`)).split("\n").filter(Boolean);
    expect(unnarrowed).toEqual(Object.keys(NOT_NARROWED).sort());
  });

  it("finds every token-reachable definer procedure reading auth.uid() asking a narrowed helper", async () => {
    const sources = (await server.sql(`
      select distinct p.proname, encode(convert_to(p.prosrc, 'UTF8'), 'hex')
        from public.api_token_scope_map m join pg_proc p on p.proname = substr(m.target, 5)
        join pg_namespace n on n.oid = p.pronamespace and n.nspname = 'public'
       where m.verb = 'execute' and p.prosecdef and p.prosrc ~ 'auth\\.uid\\(\\)'`))
      .split("\n").filter(Boolean).map((line) => line.split("\t"));
    const unnarrowed = sources
      .filter(([, body]) => !NARROWING_HELPERS.test(Buffer.from(body!, "hex").toString("utf8")))
      .map(([name]) => name);
    expect(unnarrowed.sort()).toEqual(Object.keys(PROCEDURE_REASONS).sort());
  });

  it("shows a token none of its owner's rows in an ungranted project on any table it can reach", async () => {
    const agent = server.client({ global: { headers: { Authorization: `Bearer ${token}` } } });
    const leaks: string[] = [];
    for (const table of await reachableTables()) {
      if (table in NOT_NARROWED || table === "project_folders") continue;
      const { data, error } = await agent.from(table).select("project_id").eq("project_id", ungranted).limit(1);
      if (error || data.length > 0) leaks.push(`${table}: ${error?.message ?? "a row"}`);
    }
    expect(leaks).toEqual([]);
  });

  // Seeded in both projects, so an empty answer means narrowing, not an empty table.
  it.each(["notifications", "channels", "messages", "message_reactions", "meetings", "meeting_tasks", "project_decisions", "markups"])(
    "reads %s of the granted project alone, while the session reads both",
    async (table) => {
      const agent = server.client({ global: { headers: { Authorization: `Bearer ${token}` } } });
      const projectsOf = async (client: typeof agent) => {
        const { data, error } = await client.from(table).select("project_id").in("project_id", [granted, ungranted]);
        if (error) throw new Error(error.message);
        return [...new Set((data as { project_id: string }[]).map((r) => r.project_id))].sort();
      };
      expect(await projectsOf(agent)).toEqual([granted]);
      expect(await projectsOf(owner.client)).toEqual([granted, ungranted].sort());
    },
  );

  it("changes nothing of an ungranted project through its owner's rows", async () => {
    const agent = server.client({ global: { headers: { Authorization: `Bearer ${token}` } } });
    const ids = [seeded[granted]!.notification, seeded[ungranted]!.notification];
    const marked = await agent.rpc("mark_notifications_read", { p_ids: ids });
    expect(marked.error).toBeNull();
    expect(marked.data).toBe(1);
    expect(await server.sql(`select count(*) from public.notifications where id = '${ids[1]}' and read_at is null`)).toBe("1");
    await agent.from("message_reactions").delete().eq("id", seeded[ungranted]!.reaction);
    expect(await server.sql(`select count(*) from public.message_reactions where id = '${seeded[ungranted]!.reaction}'`)).toBe("1");
    const added = await agent.from("message_reactions").insert({ message_id: seeded[ungranted]!.message, emoji: "🎉" });
    expect(added.error?.message).toMatch(/row-level security/);

    // Deleting a folder would un-file the ungranted project in it.
    const folders = await owner.client.from("project_folders").insert([{ name: "A동" }, { name: "B동" }]).select("id, name");
    const [grantedFolder, ungrantedFolder] = (folders.data as { id: string }[]).map((f) => f.id);
    await owner.client.from("projects").update({ folder_id: grantedFolder }).eq("id", granted);
    await owner.client.from("projects").update({ folder_id: ungrantedFolder }).eq("id", ungranted);
    const seen = await agent.from("project_folders").select("id").in("id", [grantedFolder!, ungrantedFolder!]);
    expect(seen.data?.map((f) => f.id)).toEqual([grantedFolder]);
    await agent.from("project_folders").delete().eq("id", ungrantedFolder!);
    expect(await server.sql(`select folder_id from public.projects where id = '${ungranted}'`)).toBe(ungrantedFolder);
  });
});
