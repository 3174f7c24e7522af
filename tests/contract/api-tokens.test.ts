// Personal API tokens: kept hashed and answered once, owner-only, and on the REST API a live
// token does what its scopes map to in its owner's granted projects alone, while revoked, expired or disabled ones
// and every other door refuse it.
import { createHash } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startServer, type TestServer } from "./harness";
import { createProject, createSheet, signedUp, type MarkupPerson } from "./markups-fixture";
import { clusterUrl } from "./realtime-storage-fixtures";

let server: TestServer;
let owner: MarkupPerson;
let stranger: MarkupPerson;
let projectId: string;
let strangersProject: string;

beforeAll(async () => {
  server = await startServer();
  [owner, stranger] = await Promise.all([signedUp(server, "owner"), signedUp(server, "stranger")]);
  projectId = await createProject(owner, [], server);
  strangersProject = await createProject(stranger, [], server);
  everyScope = (await server.sql("select array_to_string(public.api_token_scopes(), ',')")).split(",");
}, 60_000);
afterAll(async () => server?.stop());

async function newAgent(person: MarkupPerson, name = "CLI 에이전트"): Promise<string> {
  const { data, error } = await person.client.from("agents").insert({ name }).select("id").single();
  if (error) throw new Error(error.message);
  return (data as { id: string }).id;
}
interface Issued {
  id: string;
  token: string;
  scopes: string[];
  expires_at: string;
  agent_id: string;
}
async function issue(agentId: string, fields: Record<string, unknown> = {}): Promise<Issued> {
  const { data, error } = await owner.client.rpc("create_api_token", {
    p_name: "읽기 토큰", p_agent_id: agentId, p_scopes: ["project:read", "sheet:read"], p_ttl_hours: 720, ...fields,
  });
  if (error) throw new Error(error.message);
  return data as Issued;
}
let everyScope: string[] = [];
const statusOn = (on: TestServer, path: string, token: string, init: RequestInit = {}) =>
  fetch(`${on.apiUrl}${path}`, {
    ...init, headers: { apikey: on.publishableKey, Authorization: `Bearer ${token}`, "content-type": "application/json" },
  }).then((r) => r.status);
const status = (path: string, token: string, init: RequestInit = {}) => statusOn(server, path, token, init);

describe("API tokens", () => {
  it("answers the token once, keeps only its SHA-256 and shows the listed columns alone", async () => {
    const agentId = await newAgent(owner);
    const issued = await issue(agentId, { p_ttl_hours: 2160 });
    expect(issued.token).toMatch(/^nvt_[A-Za-z0-9_-]{43}$/);
    expect(issued.agent_id).toBe(agentId);
    expect(new Date(issued.expires_at).getTime() - Date.now()).toBeGreaterThan(2159 * 3600_000);
    const stored = await server.sql(`select encode(token_hash, 'hex'), owner_id from public.api_tokens where id = '${issued.id}'`);
    expect(stored).toBe(`${createHash("sha256").update(issued.token).digest("hex")}\t${owner.id}`);
    expect(await server.sql(`select count(*) from public.api_tokens t where t::text like '%${issued.token.slice(4, 20)}%'`)).toBe("0");

    const { data, error } = await owner.client.from("api_tokens").select("id, name, scopes, expires_at, revoked_at, last_used_at, agent_id, created_at");
    expect(error).toBeNull();
    expect(data?.map((t) => t.id)).toContain(issued.id);
    expect((await owner.client.from("api_tokens").select("token_hash")).error?.message).toMatch(/permission denied/);
    expect((await owner.client.from("api_tokens").select("owner_id")).error?.message).toMatch(/permission denied/);
    expect((await stranger.client.from("api_tokens").select("id")).data).toEqual([]);
    expect((await stranger.client.from("agents").select("id")).data).toEqual([]);
  });

  it("refuses a token for another's or a disabled agent and bad names, scopes or lifetimes", async () => {
    const mine = await newAgent(owner);
    const disabled = await newAgent(owner, "꺼진 에이전트");
    await owner.client.from("agents").update({ status: "disabled" }).eq("id", disabled);
    const strangers = await newAgent(stranger);
    const cases: [string, Record<string, unknown>, RegExp][] = [
      ["another's agent", { p_agent_id: strangers }, /agent not found/],
      ["a disabled agent", { p_agent_id: disabled }, /agent not found/],
      ["an empty name", { p_agent_id: mine, p_name: "  " }, /1 to 100/],
      ["a long name", { p_agent_id: mine, p_name: "가".repeat(101) }, /1 to 100/],
      ["no scopes", { p_agent_id: mine, p_scopes: [] }, /scopes/],
      ["an unknown scope", { p_agent_id: mine, p_scopes: ["project:read", "admin:all"] }, /scopes/],
      ["a lifetime off the list", { p_agent_id: mine, p_ttl_hours: 24 }, /720 or 2160/],
    ];
    for (const [label, fields, message] of cases)
      await expect(issue(mine, fields), label).rejects.toThrow(message);
    expect(await server.sql(`select count(*) from public.api_tokens where agent_id in ('${mine}', '${disabled}', '${strangers}')`)).toBe("0");
  });

  it("grants only my agent to a project I hold a role in, and deleting the agent takes its tokens and grants", async () => {
    const agentId = await newAgent(owner);
    const granted = await owner.client.from("agent_project_grants").insert({ agent_id: agentId, project_id: projectId }).select("id, owner_id").single();
    expect(granted.error).toBeNull();
    expect(granted.data?.owner_id).toBe(owner.id);
    const noRole = await owner.client.from("agent_project_grants").insert({ agent_id: agentId, project_id: strangersProject });
    expect(noRole.error?.message).toMatch(/row-level security/);
    const notMine = await stranger.client.from("agent_project_grants").insert({ agent_id: agentId, project_id: strangersProject });
    expect(notMine.error?.message).toMatch(/row-level security/);

    const { id } = await issue(agentId);
    expect((await owner.client.rpc("revoke_api_token", { p_id: id })).data).toBe(true);
    expect((await stranger.client.rpc("revoke_api_token", { p_id: id })).data).toBe(false);
    expect((await owner.client.from("agents").delete().eq("id", agentId)).error).toBeNull();
    expect(await server.sql(`select (select count(*) from public.api_tokens where agent_id = '${agentId}') + (select count(*) from public.agent_project_grants where agent_id = '${agentId}')`)).toBe("0");
  });

  it("reads only granted projects through the official client and keeps tokens off every other door", async () => {
    const agentId = await newAgent(owner);
    const { token } = await issue(agentId, { p_scopes: everyScope });
    const ungranted = await createProject(owner, [], server);
    const ungrantedSheet = await createSheet(owner, ungranted);
    await owner.client.from("agent_project_grants").insert({ agent_id: agentId, project_id: projectId });
    const agent = server.client({ global: { headers: { Authorization: `Bearer ${token}` } } });
    const { data, error } = await agent.from("projects").select("id");
    expect(error).toBeNull();
    expect(data?.map((p) => p.id)).toEqual([projectId]);
    expect((await agent.from("sheets").select("id").eq("id", ungrantedSheet)).data).toEqual([]);
    expect((await agent.from("project_members").select("project_id").eq("project_id", ungranted)).data).toEqual([]);
    expect((await owner.client.from("projects").select("id").eq("id", ungranted)).data).toHaveLength(1);

    // Even a token holding every scope reaches no token, agent or grant rows and no other service.
    for (const table of ["agents", "api_tokens", "agent_project_grants"])
      expect((await agent.from(table).select("id")).error?.code, table).toBe("token_scope_denied");
    const procedures: [string, Record<string, unknown>][] = [
      ["create_api_token", { p_name: "더", p_agent_id: agentId, p_scopes: everyScope, p_ttl_hours: 720 }],
      ["revoke_api_token", { p_id: agentId }],
      ["am_i_app_admin", {}],
      ["token_allows_statement", { p_steps: [] }],
    ];
    for (const [rpc, args] of procedures)
      expect((await agent.rpc(rpc, args)).error?.code, rpc).toBe("token_scope_denied");
    expect(await status("/auth/v1/user", token)).toBe(401);
    expect(await status("/storage/v1/object/list/drawings", token, { method: "POST", body: "{}" })).toBe(401);
    expect(await status("/functions/v1/outbox-dispatch", token, { method: "POST", body: "{}" })).toBe(401);
    expect(await status("/rest/v1/projects?select=id", `${token}x`)).toBe(401);
  });

  it("runs a statement only when the token's scopes cover every table and procedure it touches", async () => {
    const agentId = await newAgent(owner);
    const sheetId = await createSheet(owner, projectId);
    await owner.client.from("agent_project_grants").insert({ agent_id: agentId, project_id: projectId });
    const { token } = await issue(agentId, { p_scopes: ["project:read", "sheet:read", "issue:read", "issue:write", "markup:read"] });
    const agent = server.client({ global: { headers: { Authorization: `Bearer ${token}` } } });

    const created = await agent.rpc("create_issue", { p_sheet: sheetId, p_page: 0, p_x: 1, p_y: 1, p_title: "토큰 이슈" });
    expect(created.error).toBeNull();
    const issueId = (created.data as { id: string }).id;
    expect((await agent.from("issues").update({ title: "고친 제목" }).eq("id", issueId).select("title").single()).data?.title).toBe("고친 제목");
    expect((await agent.from("projects").select("id, sheets(id)").eq("id", projectId).single()).data?.sheets).toEqual([{ id: sheetId }]);

    const refused: [string, PromiseLike<{ error: { code: string } | null }>][] = [
      ["a delete without issue:delete", agent.from("issues").delete().eq("id", issueId)],
      ["a markup insert without markup:write", agent.from("markups").insert({ sheet_id: sheetId, project_id: projectId })],
      ["a project insert without project:create", agent.from("projects").insert({ name: "몰래" })],
      ["a sheet update without sheet:write", agent.from("sheets").update({ name: "x" }).eq("id", sheetId)],
      ["an embedded read without its scope", agent.from("projects").select("id, project_members(user_id)")],
      ["a procedure without its scope", agent.rpc("set_markup_review", { p_ids: [], p_status: "approved" })],
    ];
    for (const [label, call] of refused) expect((await call).error?.code, label).toBe("token_scope_denied");
    expect(await server.sql(`select count(*) from public.issues where id = '${issueId}'`)).toBe("1");
  });

  it("lets the draft and memory scopes do what they promise and nothing more", async () => {
    const agentId = await newAgent(owner);
    await owner.client.from("agent_project_grants").insert({ agent_id: agentId, project_id: projectId });
    const { token } = await issue(agentId, { p_scopes: ["rfi:draft", "chat:draft", "memory:read"] });
    const agent = server.client({ global: { headers: { Authorization: `Bearer ${token}` } } });
    const rfi = (await owner.client.rpc("create_rfi_v2", { p_project: projectId, p_subject: "배근 간격", p_question: "몇 mm?" })).data as { id: string };

    expect((await agent.from("rfis").select("id").eq("id", rfi.id)).data).toEqual([{ id: rfi.id }]);
    expect((await agent.from("rfi_comments").insert({ rfi_id: rfi.id, body: "초안: 200 mm" })).error).toBeNull();
    expect((await agent.from("chat_pin_drafts").select("draft_id")).error).toBeNull();
    expect((await agent.rpc("discard_chat_pin_draft", { p_draft_id: crypto.randomUUID() })).error?.message).toMatch(/draft not found/);
    expect((await agent.rpc("get_context_bundle", { p_subject_type: "project", p_subject_id: projectId, p_as_of: null })).error).toBeNull();
    expect((await agent.rpc("query_project_timeline", { p_project_id: projectId, p_limit: 5 })).error).toBeNull();

    const refused: [string, PromiseLike<{ error: { code: string } | null }>][] = [
      ["an answer without rfi:write", agent.rpc("answer_rfi", { p_id: rfi.id, p_answer: "200" })],
      ["a message without chat:write", agent.from("messages").insert({ channel_id: crypto.randomUUID(), body: "x" })],
      ["a meeting read without meeting:read", agent.from("meetings").select("id")],
    ];
    for (const [label, call] of refused) expect((await call).error?.code, label).toBe("token_scope_denied");
  });

  it("maps only scopes, tables and procedures that exist", async () => {
    const strays = await server.sql(`select target from public.api_token_scope_map m
      where (m.verb = 'execute' and not exists (select 1 from pg_proc p join pg_namespace n on n.oid = p.pronamespace
               where n.nspname = 'public' and p.proname = substr(m.target, 5)))
         or (m.verb <> 'execute' and to_regclass('public.' || m.target) is null)`);
    expect(strays).toBe("");
  });

  it("stops a revoked or expired token and one whose agent is disabled or expired", async () => {
    const cases: [string, (agentId: string, tokenId: string) => PromiseLike<unknown>][] = [
      ["revoked", (_, tokenId) => owner.client.rpc("revoke_api_token", { p_id: tokenId })],
      ["expired", (_, tokenId) => server.sql(`update public.api_tokens set expires_at = now() - interval '1 second' where id = '${tokenId}'`)],
      ["agent disabled", (agentId) => owner.client.from("agents").update({ status: "disabled" }).eq("id", agentId)],
      ["agent expired", (agentId) => server.sql(`update public.agents set expires_at = now() - interval '1 second' where id = '${agentId}'`)],
    ];
    for (const [label, end] of cases) {
      const agentId = await newAgent(owner);
      const issued = await issue(agentId);
      expect(await status("/rest/v1/projects?select=id", issued.token), label).toBe(200);
      await end(agentId, issued.id);
      expect(await status("/rest/v1/projects?select=id", issued.token), label).toBe(401);
    }
  });

  it("marks when a token was last used", async () => {
    const issued = await issue(await newAgent(owner));
    await status("/rest/v1/projects?select=id", issued.token);
    const { data } = await owner.client.from("api_tokens").select("last_used_at").eq("id", issued.id).single();
    expect(data?.last_used_at).not.toBeNull();
  });
});

describe("organisation agents", () => {
  const inDays = (days: number) => new Date(Date.now() + days * 86400_000).toISOString();
  async function orgAgent(fields: Record<string, unknown> = {}) {
    const { data, error } = await owner.client.rpc("create_organization_agent", {
      p_name: "야간 동기화", p_ip_allowlist: ["127.0.0.1/32"], p_rate_limit_per_minute: 60, p_expires_at: inDays(30), ...fields,
    });
    if (error) throw new Error(error.message);
    return data as string;
  }

  it("keeps the creator's agent with its ranges cleaned and refuses bad ranges, rates and expiries", async () => {
    const id = await orgAgent({ p_ip_allowlist: [" 10.0.0.0/8", "", "10.0.0.0/8", "192.168.1.7"] });
    const { data } = await owner.client.from("agents").select("kind, ip_allowlist, rate_limit_per_minute").eq("id", id).single();
    expect(data).toEqual({ kind: "organization", ip_allowlist: ["10.0.0.0/8", "192.168.1.7/32"], rate_limit_per_minute: 60 });
    const cases: [string, Record<string, unknown>][] = [
      ["no range", { p_ip_allowlist: [" "] }],
      ["a range that is no CIDR", { p_ip_allowlist: ["10.0.0.0/33"] }],
      ["33 ranges", { p_ip_allowlist: Array.from({ length: 33 }, (_, i) => `10.0.${i}.0/24`) }],
      ["no calls a minute", { p_rate_limit_per_minute: 0 }],
      ["too many calls a minute", { p_rate_limit_per_minute: 601 }],
      ["an expiry beyond a year", { p_expires_at: inDays(400) }],
      ["an empty name", { p_name: " " }],
    ];
    for (const [label, fields] of cases) await expect(orgAgent(fields), label).rejects.toThrow();
  });

  it("answers only from allowed addresses, within its rate, and records each call", async () => {
    const tokenFor = async (agentId: string) => {
      await owner.client.from("agent_project_grants").insert({ agent_id: agentId, project_id: projectId });
      return (await issue(agentId)).token;
    };
    const elsewhere = await tokenFor(await orgAgent({ p_ip_allowlist: ["10.0.0.0/8"] }));
    expect(await status("/rest/v1/projects?select=id", elsewhere)).toBe(403);

    const limited = await orgAgent({ p_rate_limit_per_minute: 2 });
    const token = await tokenFor(limited);
    expect(await status("/rest/v1/projects?select=id", token)).toBe(200);
    expect(await status("/rest/v1/projects?select=id", token)).toBe(200);
    expect(await status("/rest/v1/projects?select=id", token)).toBe(429);

    const { data } = await owner.client.rpc("list_agent_activity", { p_limit: 200 });
    const rows = (data as { agent_name: string; agent_kind: string; action: string; status: string }[]).filter((r) => r.agent_kind === "organization");
    expect(rows.map((r) => r.status).sort()).toEqual(["accepted", "accepted", "address_refused", "rate_limited"]);
    expect(rows[0]).toMatchObject({ agent_name: "야간 동기화", action: "GET /rest/v1/projects" });
    expect((await stranger.client.rpc("list_agent_activity", { p_limit: 200 })).data).toEqual([]);
  });

  it("records a call the token's scopes refuse as refused", async () => {
    const agentId = await orgAgent({ p_name: "범위 밖 쓰기" });
    await owner.client.from("agent_project_grants").insert({ agent_id: agentId, project_id: projectId });
    const { token } = await issue(agentId);
    expect(await status("/rest/v1/projects?select=id", token)).toBe(200);
    expect(await status(`/rest/v1/projects?id=eq.${projectId}`, token, { method: "PATCH", body: JSON.stringify({ name: "x" }) })).toBe(403);
    const { data } = await owner.client.rpc("list_agent_activity", { p_limit: 200 });
    const rows = (data as { agent_name: string; action: string; status: string }[]).filter((r) => r.agent_name === "범위 밖 쓰기");
    expect(rows.map((r) => `${r.action} ${r.status}`).sort()).toEqual(["GET /rest/v1/projects accepted", "PATCH /rest/v1/projects scope_refused"]);
  });

  it("counts an agent's rate across every server sharing the database", async () => {
    const second = await startServer({ env: { NORVANE_DATABASE_URL: clusterUrl(server) } });
    try {
      const agentId = await orgAgent({ p_rate_limit_per_minute: 3 });
      await owner.client.from("agent_project_grants").insert({ agent_id: agentId, project_id: projectId });
      const { token } = await issue(agentId);
      const answers = [];
      for (const on of [server, second, server, second]) answers.push(await statusOn(on, "/rest/v1/projects?select=id", token));
      expect(answers).toEqual([200, 200, 200, 429]);
    } finally {
      await second.stop();
    }
  }, 60_000);
});

describe("context bundle", () => {
  it("gives members the project's ledger up to a moment and strangers nothing", async () => {
    const before = new Date().toISOString();
    await server.sql(`select public.record_project_event('${projectId}', 'change.verified', null)`);
    const bundle = async (asOf: string | null) =>
      (await owner.client.rpc("get_context_bundle", { p_subject_type: "project", p_subject_id: projectId, p_as_of: asOf })).data as {
        subject: { name: string; fact_status: string; evidence_links: { status: string; items: number } };
        events: { verb: string }[];
        omissions: { permission_hidden: Record<string, number> };
      };
    const now = await bundle(null);
    expect(now.events.map((e) => e.verb)).toContain("change.verified");
    expect(now.subject).toMatchObject({ fact_status: "confirmed", evidence_links: { status: "confirmed" } });
    expect(now.subject.evidence_links.items).toBe(now.events.length);
    expect(now.omissions.permission_hidden).toEqual({ events: 0, changes: 0 });
    const earlier = await bundle(before);
    expect(earlier.events).toHaveLength(now.events.length - 1);
    const refused = await stranger.client.rpc("get_context_bundle", { p_subject_type: "project", p_subject_id: projectId, p_as_of: null });
    expect(refused.error?.message).toMatch(/not found/);
  });
});
