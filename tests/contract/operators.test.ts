// Operator rights against the real server: nobody is an operator until the grant command (or
// the service role) adds them, every console procedure refuses everyone else, API tokens
// included, and the procedures keep companies and the operator list whole.
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { createClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import WebSocket from "ws";
import { amIAppAdmin } from "../../web/core/identity/app-admin";
import {
  listBlogRequests,
  listDecisions,
  listDeployLog,
  listDevQueue,
  listErrorClusters,
  listMarketingTasks,
  listTriageRuns,
  listVoc,
  promoteDevQueueItem,
} from "../../web/admin/pipeline-service";
import { serverBinary, startServer, type TestServer } from "./harness";
import { rows, signedUp, type Person } from "./projects-fixture";

let server: TestServer;
let operator: Person;
let member: Person;

beforeAll(async () => {
  server = await startServer();
  operator = await signedUp(server, "operator");
  member = await signedUp(server, "member");
});
afterAll(async () => {
  await server?.stop();
});

const grant = (email: string) => promisify(execFile)(serverBinary(), ["operator", "grant", email, "--data", server.dataDir]);
const id = () => crypto.randomUUID();

// Every console procedure with arguments of the right shape.
const PROCEDURES: [string, Record<string, unknown>][] = [
  ["admin_list_orgs", {}],
  ["admin_org_detail", { p_org: id() }],
  ["admin_create_org", { p_name: "남의 회사", p_business_no: null, p_owner_email: "x@example.com" }],
  ["admin_update_org", { p_org: id(), p_name: "이름", p_business_no: null }],
  ["admin_set_org_member", { p_org: id(), p_email: "x@example.com", p_role: "member" }],
  ["admin_set_org_feature", { p_org: id(), p_feature: "field_survey", p_enabled: true }],
  ["admin_list_users", {}],
  ["admin_set_app_admin", { p_user: id(), p_on: true }],
  ["admin_list_user_features", {}],
  ["admin_set_user_feature", { p_user: id(), p_feature: "field_survey", p_enabled: true }],
  ["admin_list_voc", {}],
  ["set_voc_status", { p_id: id(), p_status: "shipped" }],
  ["admin_overview", {}],
  ["admin_outbox_metrics", {}],
  ["set_dev_queue_status", { p_id: id(), p_status: "shipped" }],
  ["promote_dev_queue_item", { p_id: id() }],
  ["approve_dev_queue_item", { p_id: id() }],
  ["decide_decision", { p_id: id(), p_status: "approved" }],
  ["admin_list_blog_requests", {}],
  ["blog_request_create", { p_keyword: "골조", p_angle: null, p_style: "cinematic" }],
  ["blog_request_set_status", { p_id: id(), p_status: "approved" }],
];
const TABLES = ["dev_queue", "dev_decisions", "deploy_log", "triage_runs", "marketing_tasks", "error_logs", "app_admins", "org_features", "user_features", "blog_requests", "voc_entries"];

describe("granting operator rights", () => {
  it("the grant command makes an account an operator, refuses unknown e-mails and says so twice", async () => {
    expect(await amIAppAdmin(operator.client)).toBe(false);
    expect((await grant(operator.email.toUpperCase())).stdout).toMatch(/granted/);
    expect((await grant(operator.email)).stdout).toMatch(/already/);
    await expect(grant("nobody@example.com")).rejects.toThrow(/no account/);
    expect([await amIAppAdmin(operator.client), await amIAppAdmin(member.client)]).toEqual([true, false]);
  });
});

describe("refusals", () => {
  it("refuses a non-operator every procedure and shows them no operator table", async () => {
    for (const [name, args] of PROCEDURES) {
      const { error } = await member.client.rpc(name, args);
      expect(error?.code, name).toBe("42501");
    }
    for (const table of TABLES) expect((await member.client.from(table).select("*")).data ?? [], table).toEqual([]);
    expect((await member.client.from("app_admins").insert({ user_id: member.id })).error).not.toBeNull();
  });

  it("refuses anon every procedure and am_i_app_admin", async () => {
    const anon = server.client();
    for (const [name, args] of [...PROCEDURES, ["am_i_app_admin", {}] as [string, Record<string, unknown>]]) {
      const { error, status } = await anon.rpc(name, args);
      expect([status, error?.code], name).toEqual([401, "42501"]);
    }
  });

  it("gives an operator's API token no operator rights", async () => {
    const { data: agent } = await operator.client.from("agents").insert({ name: "운영 에이전트" }).select("id").single();
    const { data: issued, error } = await operator.client.rpc("create_api_token", {
      p_name: "읽기", p_agent_id: (agent as { id: string }).id, p_scopes: ["project:read"], p_ttl_hours: 720,
    });
    expect(error).toBeNull();
    const headers = { apikey: server.publishableKey, Authorization: `Bearer ${(issued as { token: string }).token}` };
    for (const path of ["rpc/am_i_app_admin", "rpc/admin_list_orgs", "rpc/admin_overview", "triage_runs?select=id"]) {
      const answer = await fetch(`${server.apiUrl}/rest/v1/${path}`, { headers });
      expect(answer.status, path).toBe(403);
    }
    // Behind the REST door, the database itself answers a token's claims with no rights.
    const asToken = (call: string) =>
      server.sql(`select set_config('request.jwt.claims', '{"sub":"${operator.id}","role":"authenticated","token_id":"t"}', false), ${call}`);
    expect(await asToken("public.am_i_app_admin()")).toMatch(/\tf$/);
    await expect(asToken("public.admin_list_users()")).rejects.toThrow(/운영자만/);
  });
});

describe("ga4-traffic without its settings", () => {
  it("tells an operator it is not configured and refuses others", async () => {
    const { data } = await operator.client.functions.invoke("ga4-traffic", { body: { range: "90d" } });
    expect(data).toEqual({ configured: false, range: "90d" });
    const refused = await member.client.functions.invoke("ga4-traffic", { body: { range: "90d" } });
    expect((refused.error as { context: Response } | null)?.context.status).toBe(403);
  });
});

describe("companies", () => {
  it("creates a company for an existing account only, within 120 characters", async () => {
    const cases: [string, Record<string, unknown>, RegExp][] = [
      ["unknown owner", { p_name: "새 회사", p_owner_email: "ghost@example.com" }, /가입한 회원/],
      ["121 characters", { p_name: "가".repeat(121), p_owner_email: member.email }, /120/],
      ["blank name", { p_name: "   ", p_owner_email: member.email }, /120/],
    ];
    for (const [label, args, message] of cases) {
      const { error } = await operator.client.rpc("admin_create_org", { p_business_no: null, ...args });
      expect(error?.message, label).toMatch(message);
    }
    const { data, error } = await operator.client.rpc("admin_create_org", { p_name: ` ${"나".repeat(120)} `, p_business_no: "123-45", p_owner_email: member.email.toUpperCase() });
    expect(error).toBeNull();
    const { data: orgs } = await operator.client.rpc("admin_list_orgs");
    expect((orgs as { org_id: string; org_name: string; owner_emails: string[]; member_count: number }[]).find((o) => o.org_id === data)).toMatchObject({
      org_name: "나".repeat(120), owner_emails: [member.email], member_count: 1,
    });
  });

  it("hands ownership over by demoting the old owner and never removes the last owner", async () => {
    const { data: org } = await operator.client.rpc("admin_create_org", { p_name: "소유권 회사", p_business_no: null, p_owner_email: member.email });
    const set = (email: string, role: string | null) => operator.client.rpc("admin_set_org_member", { p_org: org, p_email: email, p_role: role });
    expect((await set(member.email, null)).error?.message).toMatch(/소유자가 최소 1명/);
    expect((await set(member.email, "admin")).error?.message).toMatch(/소유자가 최소 1명/);
    expect((await set("ghost@example.com", "member")).error?.message).toMatch(/가입한 회원/);
    expect((await set(operator.email, "owner")).error).toBeNull();
    const { data: detail } = await operator.client.rpc("admin_org_detail", { p_org: org });
    const roles = Object.fromEntries((detail as { members: { email: string; role: string }[] }).members.map((m) => [m.email, m.role]));
    expect(roles).toEqual({ [member.email]: "admin", [operator.email]: "owner" });
    expect((await set(member.email, null)).error).toBeNull();
  });

  it("switches a company's feature and answers the state it reached", async () => {
    const { data: org } = await operator.client.rpc("admin_create_org", { p_name: "스위치 회사", p_business_no: null, p_owner_email: member.email });
    const flip = (on: boolean) => operator.client.rpc("admin_set_org_feature", { p_org: org, p_feature: "field_survey", p_enabled: on });
    expect([(await flip(true)).data, (await flip(true)).data, (await flip(false)).data]).toEqual([true, true, false]);
    expect((await operator.client.rpc("admin_set_org_feature", { p_org: org, p_feature: "Drop Table", p_enabled: true })).error).not.toBeNull();
  });
});

describe("operator list", () => {
  it("refuses revoking one's own right and keeps the last operator when two revoke each other", async () => {
    expect((await operator.client.rpc("admin_set_app_admin", { p_user: operator.id, p_on: false })).error?.message).toMatch(/본인 권한/);
    const other = await signedUp(server, "second-operator");
    expect((await operator.client.rpc("admin_set_app_admin", { p_user: other.id, p_on: true })).data).toBe(true);
    await server.sql(`delete from public.app_admins where user_id not in ('${operator.id}', '${other.id}')`);
    const answers = await Promise.all([
      operator.client.rpc("admin_set_app_admin", { p_user: other.id, p_on: false }),
      other.client.rpc("admin_set_app_admin", { p_user: operator.id, p_on: false }),
    ]);
    expect(answers.filter((a) => a.error === null)).toHaveLength(1);
    expect(await rows(server, "select count(*) from public.app_admins")).toEqual(["1"]);
    await server.sql(`insert into public.app_admins (user_id) values ('${operator.id}') on conflict do nothing`);
  });
});

describe("work queues", () => {
  it("the triage run twice queues each feedback entry and error cluster once, and operators read the queue", async () => {
    const { data: voc } = await member.client.rpc("submit_voc", { p_type: "bug", p_title: "도면이 안 열려요", p_body: "PDF", p_project_id: null });
    await member.client.functions.invoke("error-ingest", {
      body: { session_id: "triage-1", bundle_hash: "dev", events: [{ message: "TypeError: triage", stack: "at x", url: "", route: "/", level: "error" }] },
    });
    await server.sql("select public.run_triage('test')");
    await server.sql("select public.run_triage('test')");
    const queued = await rows(server, `select source, count(*) from public.dev_queue where ref = '${voc}' or title = 'TypeError: triage' group by source order by source`);
    expect(queued).toEqual(["error\t1", "voc\t1"]);
    expect(await rows(server, `select status from public.voc_entries where id = '${voc}'`)).toEqual(["triaged"]);
    expect(await rows(server, "select queued_total from public.triage_runs where summary ->> 'ran_by' = 'test' order by ran_at")).toEqual(["2", "0"]);

    const { data } = await operator.client.from("dev_queue").select("id, source, ai_verdict, status").eq("ref", voc as string);
    expect(data).toEqual([{ id: expect.any(String), source: "voc", ai_verdict: null, status: "queued" }]);
    const item = data![0]!.id;
    expect((await operator.client.rpc("promote_dev_queue_item", { p_id: item })).data).toBe(true);
    expect((await operator.client.rpc("set_dev_queue_status", { p_id: item, p_status: "in_progress" })).data).toBe(true);
    expect((await operator.client.rpc("set_dev_queue_status", { p_id: item, p_status: "bogus" })).error).not.toBeNull();
    expect(await rows(server, `select ai_verdict, status from public.dev_queue where id = '${item}'`)).toEqual(["real\tin_progress"]);
    const { data: vocs } = await operator.client.rpc("admin_list_voc");
    expect((vocs as { id: string; reporter_email: string }[]).find((v) => v.id === voc)?.reporter_email).toBe(member.email);
  });

  it("decides only open decisions, with an option for choose_option and a note for changes", async () => {
    const decision = await rows(server, `insert into public.dev_decisions (kind, title, options) values ('choose_option', '접근법', '[{"key":"a","label":"A"}]') returning id`);
    const decide = (fields: Record<string, unknown>) => operator.client.rpc("decide_decision", { p_id: decision[0], ...fields });
    expect((await decide({ p_status: "approved" })).error?.message).toMatch(/옵션/);
    expect((await decide({ p_status: "approved", p_chosen_option: "zzz" })).error?.message).toMatch(/옵션/);
    expect((await decide({ p_status: "needs_changes" })).error?.message).toMatch(/메모/);
    expect((await decide({ p_status: "needs_changes", p_note: "다시" })).data).toBe(true);
    expect((await decide({ p_status: "approved", p_chosen_option: "a" })).data).toBe(true);
    expect((await decide({ p_status: "rejected" })).error?.message).toMatch(/이미 처리/);
    expect(await rows(server, `select status, chosen_option, decision_note from public.dev_decisions where id = '${decision[0]}'`)).toEqual(["approved\ta\t다시"]);
  });

  it("reports the overview and the outbox's health to operators", async () => {
    const { data: overview } = await operator.client.rpc("admin_overview");
    expect(overview).toMatchObject({ users_total: expect.any(Number), public_security_definer_exposure: 0, last_triage: { queued_total: expect.any(Number) } });
    const { data: metrics, error } = await operator.client.rpc("admin_outbox_metrics");
    expect(error).toBeNull();
    expect(metrics).toMatchObject({ pending_count: 0, attempts_24h: 0, failure_rate_24h: 0, public_security_definer_exposure: 0 });
  });

  it("answers the console's reads with every column they ask for, in their orders", async () => {
    await server.sql(`insert into public.deploy_log (to_sha, release_subject, shipped_items) values ('abcdef0123', '릴리스', '["1"]')`);
    await server.sql(`insert into public.marketing_tasks (title, ice) values ('ICE 없음', null), ('ICE 높음', 99)`);
    await operator.client.rpc("blog_request_create", { p_keyword: "방수", p_angle: null, p_style: "illustration" });
    const c = operator.client;
    const [queue, decisions, deploys, errors, runs, voc, blog, tasks] = await Promise.all([
      listDevQueue(c), listDecisions(c), listDeployLog(c), listErrorClusters(c), listTriageRuns(c), listVoc(c), listBlogRequests(c), listMarketingTasks(c),
    ]);
    expect(queue.length).toBeGreaterThan(0);
    expect(queue[0]).toMatchObject({ seq: expect.any(Number), metadata: {}, needs_approval: false, pr_url: null });
    expect(decisions[0]).toMatchObject({ kind: "choose_option", options: [{ key: "a", label: "A" }] });
    expect(deploys[0]).toMatchObject({ release_subject: "릴리스", shipped_items: ["1"], status: "deployed" });
    expect(errors.find((e) => e.message === "TypeError: triage")).toMatchObject({ count: 1, level: "error" });
    expect(runs[0]).toMatchObject({ queued_total: expect.any(Number), summary: { ran_by: "test" } });
    expect(voc.length).toBeGreaterThan(0);
    expect(blog[0]).toMatchObject({ keyword: "방수", style: "illustration", status: "requested" });
    expect(tasks[0]!.title).toBe("ICE 높음");
    expect(tasks.at(-1)!.title).toBe("ICE 없음");
    expect((await promoteDevQueueItem(queue[0]!.id, c)).ok).toBe(true);
    expect(await listDevQueue(member.client).catch((e: Error) => e.message)).toEqual([]);
  });

  it("lets the service role write the queues for outside pipeline agents", async () => {
    const service = createClient(server.apiUrl, server.serviceKey, {
      auth: { persistSession: false, autoRefreshToken: false },
      realtime: { transport: WebSocket as never },
    });
    expect((await service.from("marketing_tasks").insert({ title: "블로그 글", role: "작가", ice: 7.5 })).error).toBeNull();
    expect((await operator.client.from("marketing_tasks").select("title")).data).toContainEqual({ title: "블로그 글" });
    expect((await operator.client.from("marketing_tasks").insert({ title: "직접" })).error).not.toBeNull();
  });
});
