// The bell on the server: who gets which notification, once, and what nobody else may see or change.
import { createClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import WebSocket from "ws";
import {
  countUnreadNotifications, listNotifications, markAllNotificationsRead, markNotificationsRead, subscribeNotifications,
} from "../../web/communication/notifications/service";
import type { NotificationRow } from "../../web/communication/notifications/model";
import { startServer, type TestServer } from "./harness";
import { castOfRoles, createSheet, type MarkupPerson } from "./markups-fixture";

let server: TestServer;
let owner: MarkupPerson;
let editor: MarkupPerson;
let reviewer: MarkupPerson;
let viewer: MarkupPerson;
let stranger: MarkupPerson;
let projectId: string;
let sheetId: string;

beforeAll(async () => {
  server = await startServer();
  ({ owner, editor, reviewer, viewer, stranger, projectId, sheetId } = await castOfRoles(server));
}, 60_000);
afterAll(async () => server?.stop());

const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

async function eventually(probe: () => boolean | Promise<boolean>, what: string, ms = 10_000): Promise<void> {
  const end = Date.now() + ms;
  while (!(await probe())) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

/** Each person's notifications of one record, as "kind" lines. */
async function kindsFor(column: string, id: string): Promise<Record<string, string[]>> {
  const out: Record<string, string[]> = {};
  for (const [name, person] of Object.entries({ owner, editor, reviewer, viewer, stranger })) {
    const { data } = await person.client.from("notifications").select("kind").eq(column, id).order("created_at");
    out[name] = ((data ?? []) as { kind: string }[]).map((r) => r.kind);
  }
  return out;
}

async function newIssue(person = editor): Promise<string> {
  const { data, error } = await person.client.rpc("create_issue", {
    p_sheet: sheetId, p_page: 0, p_x: 1, p_y: 2, p_title: "균열", p_desc: null, p_priority: "normal", p_assignee: null, p_due: null,
  });
  if (error) throw new Error(error.message);
  return (data as { id: string }).id;
}

describe("producers", () => {
  it("tell an issue's assignee and watchers of its steps, never the one who acted", async () => {
    const issue = await newIssue();
    expect(await kindsFor("issue_id", issue)).toMatchObject({ owner: [], editor: [], reviewer: [] });
    await editor.client.rpc("assign_issue", { p_id: issue, p_assignee: reviewer.id });
    await viewer.client.from("issue_watchers").insert({ issue_id: issue, user_id: viewer.id });
    const { error } = await editor.client.rpc("set_issue_status", { p_id: issue, p_status: "inProgress", p_expected: "open" });
    expect(error).toBeNull();
    expect(await kindsFor("issue_id", issue)).toEqual({
      owner: [], editor: [], reviewer: ["assignee", "status"], viewer: ["status"], stranger: [],
    });
  });

  it("tell the assignee named in the create form, as after a reassignment, and nobody else", async () => {
    const { data, error } = await editor.client.rpc("create_issue", {
      p_sheet: sheetId, p_page: 0, p_x: 1, p_y: 2, p_title: "누수", p_desc: null, p_priority: "normal", p_assignee: reviewer.id, p_due: null,
    });
    expect(error).toBeNull();
    const issue = (data as { id: string }).id;
    expect(await kindsFor("issue_id", issue)).toEqual({ owner: [], editor: [], reviewer: ["assignee"], viewer: [], stranger: [] });
    const { data: self } = await editor.client.rpc("create_issue", {
      p_sheet: sheetId, p_page: 0, p_x: 1, p_y: 2, p_title: "자기 배정", p_desc: null, p_priority: "normal", p_assignee: editor.id, p_due: null,
    });
    expect(Object.values(await kindsFor("issue_id", (self as { id: string }).id)).flat()).toEqual([]);
  });

  it("tell the members a comment mentions, and nobody outside the project", async () => {
    const issue = await newIssue();
    const body = `@[뷰어](${viewer.id.toUpperCase()}) @[남](${stranger.id}) @[나](${reviewer.id}) 확인 부탁`;
    const { error } = await reviewer.client.from("issue_comments").insert({ issue_id: issue, body });
    expect(error).toBeNull();
    expect(await kindsFor("issue_id", issue)).toMatchObject({ viewer: ["mention"], stranger: [], reviewer: [], editor: [] });
  });

  it("tell the members of a drawing's new version, and remind of due records once per date", async () => {
    const chain = await createSheet(owner, projectId, "NV-1");
    const next = (await server.sql(
      `insert into public.sheets (project_id, sheet_no, version_no, name) values ('${projectId}', 'NV-1', 2, 'NV-1 v2') returning id`,
    )).split("\n")[0]!.trim();
    await server.sql(
      `select set_config('request.jwt.claims', '{"sub":"${editor.id}","role":"authenticated"}', true);
       update public.sheets set is_current = false where id = '${chain}';
       update public.sheets set is_current = true where id = '${next}';`,
    );
    expect(await kindsFor("sheet_id", next)).toEqual({
      owner: ["sheet_version"], editor: [], reviewer: ["sheet_version"], viewer: ["sheet_version"], stranger: [],
    });

    const issue = await newIssue();
    await editor.client.rpc("assign_issue", { p_id: issue, p_assignee: viewer.id });
    const today = (await server.sql(`select (now() at time zone 'Asia/Seoul')::date`)).trim();
    await server.sql(`update public.issues set due_date = '${today}' where id = '${issue}'`);
    const service = createClient(server.apiUrl, server.serviceKey, {
      auth: { persistSession: false, autoRefreshToken: false },
      realtime: { transport: WebSocket as never },
    });
    for (let i = 0; i < 2; i += 1) {
      const { error } = await service.rpc("notify_due_records", { p_zone: "Asia/Seoul" });
      expect(error).toBeNull();
    }
    const kinds = await kindsFor("issue_id", issue);
    expect(kinds.viewer!.filter((k) => k === "due")).toEqual(["due"]);
    expect(kinds.editor).toEqual(["due"]);
  });
});

describe("reading and marking", () => {
  it("lists, counts and marks only the caller's own rows", async () => {
    const issue = await newIssue();
    await editor.client.rpc("assign_issue", { p_id: issue, p_assignee: reviewer.id });
    const mine = (await listNotifications(30, reviewer.client)).filter((r) => r.issue_id === issue);
    expect(mine).toHaveLength(1);
    const { data: peek } = await viewer.client.from("notifications").select("id").eq("id", mine[0]!.id);
    expect(peek).toEqual([]);
    expect(await markNotificationsRead([mine[0]!.id], viewer.client)).toBe(0);
    const before = await countUnreadNotifications(reviewer.client);
    expect(await markNotificationsRead([mine[0]!.id], reviewer.client)).toBe(1);
    expect(await markNotificationsRead([mine[0]!.id], reviewer.client)).toBe(0);
    expect(await countUnreadNotifications(reviewer.client)).toBe(before - 1);
    await markAllNotificationsRead(reviewer.client);
    expect(await countUnreadNotifications(reviewer.client)).toBe(0);
  });

  it.each([
    ["writes read_at directly", () => reviewer.client.from("notifications").update({ read_at: null }).neq("id", crypto.randomUUID()), /permission denied/],
    ["inserts a row", () => reviewer.client.from("notifications").insert({ user_id: viewer.id, kind: "dm", dedupe_key: "x" }), /permission denied/],
    ["deletes rows", () => reviewer.client.from("notifications").delete().neq("id", crypto.randomUUID()), /permission denied/],
    ["calls notify", () => reviewer.client.rpc("notify", { p_users: [viewer.id], p_kind: "dm", p_project: projectId, p_dedupe_key: "x" }), /permission denied/],
    ["runs the due job", () => reviewer.client.rpc("notify_due_records", { p_zone: "Asia/Seoul" }), /permission denied/],
    ["marks while signed out", () => server.client().rpc("mark_notifications_read", { p_ids: [] }), /permission denied/],
  ])("a client %s: refused", async (_name, attempt, message) => {
    const { error } = await attempt();
    expect(error?.message).toMatch(message);
  });

  it("delivers live rows on the unfiltered bell channel to their owner only", async () => {
    const heard: Record<string, NotificationRow[]> = { reviewer: [], viewer: [] };
    const stops = [
      subscribeNotifications((row) => heard.reviewer!.push(row), reviewer.client),
      subscribeNotifications((row) => heard.viewer!.push(row), viewer.client),
    ];
    try {
      const joined = (p: MarkupPerson) => p.client.getChannels().some((c) => c.state === "joined");
      await eventually(() => joined(reviewer) && joined(viewer), "both bells to join");
      const issue = await newIssue();
      await editor.client.rpc("assign_issue", { p_id: issue, p_assignee: reviewer.id });
      await eventually(() => heard.reviewer!.some((r) => r.issue_id === issue), "the reviewer's live row");
      await sleep(500);
      expect(heard.viewer!.filter((r) => r.issue_id === issue)).toEqual([]);
      expect(heard.reviewer!.find((r) => r.issue_id === issue)).toMatchObject({ kind: "assignee", user_id: reviewer.id });
    } finally {
      stops.forEach((stop) => stop());
    }
  });
});
