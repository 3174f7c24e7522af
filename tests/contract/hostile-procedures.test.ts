// Procedures as a signed-in stranger meets them: helpers answer only about projects the caller
// may view, every security-definer function a signed-in user can run is listed with its reason,
// guests answer only records still waiting for them, and review statuses stay approvers'.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createExternalToken } from "../../web/workflows/guest/links";
import { startServer, type TestServer } from "./harness";
import { createProject, createSheet, signedUp, type MarkupPerson } from "./markups-fixture";
import { AUTHENTICATED_DEFINERS } from "./procedure-catalogue";

let server: TestServer;
let owner: MarkupPerson;
let editor: MarkupPerson;
let reviewer: MarkupPerson;
let stranger: MarkupPerson;
let projectId: string;
let sheetId: string;
let issueId: string;
let rfiId: string;
let rfqId: string;

const firstLine = (text: string) => text.split("\n")[0]!.trim();

async function rpcData(person: MarkupPerson, name: string, args: Record<string, unknown>) {
  const { data, error } = await person.client.rpc(name, args);
  if (error) throw new Error(`${name}: ${error.message}`);
  return data;
}

beforeAll(async () => {
  server = await startServer({ env: { NORVANE_GUEST_CALLS_PER_MINUTE: "10000", NORVANE_GUEST_FAILURES_PER_10_MINUTES: "10000" } });
  [owner, editor, reviewer, stranger] = (await Promise.all(
    ["owner", "editor", "reviewer", "stranger"].map((name) => signedUp(server, name)),
  )) as [MarkupPerson, MarkupPerson, MarkupPerson, MarkupPerson];
  projectId = await createProject(owner, [[editor, "editor"], [reviewer, "reviewer"]], server);
  sheetId = await createSheet(owner, projectId, "A-101");
  await server.sql(`update public.sheets set page_count = 2 where id = '${sheetId}'`);
  issueId = ((await rpcData(editor, "create_issue", {
    p_sheet: sheetId, p_page: 0, p_x: 1, p_y: 2, p_title: "누수", p_desc: "", p_priority: "normal", p_assignee: null, p_due: null,
  })) as { id: string }).id;
  rfqId = firstLine(await server.sql(
    `insert into public.rfqs (project_id, number, title, created_by) values ('${projectId}', 1, 'q', '${owner.id}') returning id`,
  ));
  rfiId = firstLine(await server.sql(
    `insert into public.rfis (project_id, number, subject, question, created_by)
     values ('${projectId}', 1, 'q', 'q', '${owner.id}') returning id`,
  ));
}, 60_000);
afterAll(async () => server?.stop());

describe("helpers asked about another project", () => {
  const refused = { refused: true } as const;
  it.each<[string, () => Record<string, unknown>, unknown]>([
    ["checked_record_pin", () => ({ p_project: projectId, p_sheet: sheetId, p_page: 0, p_x: 1, p_y: 1 }), refused],
    ["record_project_of", () => ({ p_project: null, p_sheet: sheetId }), refused],
    ["change_order_target_exists", () => ({ p_project: projectId, p_type: "issue", p_id: issueId }), refused],
    ["sheet_project", () => ({ p_sheet: sheetId }), null],
    ["issue_project_of", () => ({ p_issue: issueId }), null],
    ["workflow_record_project", () => ({ p_kind: "rfi", p_id: rfiId }), null],
    ["is_project_owner_row", () => ({ p_project: projectId, p_user: owner.id }), false],
    ["is_active_project_member", () => ({ p_project: projectId, p_user: editor.id }), false],
    ["issue_of_object", () => ({ p_name: `${projectId}/issue_${issueId}__${crypto.randomUUID()}.jpg` }), null],
    ["rfq_status_of", () => ({ p_rfq: rfqId }), null],
    ["can_review_changes", () => ({ p_project: projectId }), refused],
  ])("%s tells a stranger nothing", async (name, args, expected) => {
    const { data, error } = await stranger.client.rpc(name, args());
    if (expected === refused) {
      expect(error?.code).toBe("42501");
    } else {
      expect(error).toBeNull();
      expect(data).toBe(expected);
    }
  });

  it("still answer members, so their policies and triggers work", async () => {
    expect(await rpcData(editor, "sheet_project", { p_sheet: sheetId })).toBe(projectId);
    expect(await rpcData(editor, "is_project_owner_row", { p_project: projectId, p_user: owner.id })).toBe(true);
    expect(await rpcData(reviewer, "rfq_status_of", { p_rfq: rfqId })).toBe("draft");
  });

  it("sheet_chain_of is no longer the API's to call", async () => {
    const { error } = await stranger.client.rpc("sheet_chain_of", { p_sheet: { id: sheetId, project_id: projectId, sheet_no: "A-101" } });
    expect(error).not.toBeNull();
  });
});

describe("security-definer functions a signed-in user may run", () => {
  it("are exactly the catalogued ones", async () => {
    const listed = (
      await server.sql(
        `select p.oid::regprocedure::text from pg_proc p join pg_namespace n on n.oid = p.pronamespace
          where n.nspname not in ('pg_catalog', 'information_schema') and p.prosecdef
            and p.prorettype <> 'trigger'::regtype
            and has_function_privilege('authenticated', p.oid, 'execute') order by 1`,
      )
    ).split("\n").filter(Boolean);
    expect(listed.sort()).toEqual(Object.keys(AUTHENTICATED_DEFINERS).sort());
  });
});

describe("guest answers and review statuses", () => {
  it("a guest answers neither a voided submittal nor a closed issue", async () => {
    const submittal = (await rpcData(editor, "create_submittal", { p_project: projectId, p_title: "창호 제작도" })) as { id: string };
    const forSubmittal = await createExternalToken(editor.client, "submittal", { targetId: submittal.id, scope: "respond", email: "p@example.com" });
    const forIssue = await createExternalToken(editor.client, "issue", { targetId: issueId, scope: "respond", email: "p@example.com" });
    await server.sql(
      `update public.submittal_items set status = 'void' where id = '${submittal.id}';
       update public.issues set status = 'closed' where id = '${issueId}'`,
    );
    const guest = server.client();
    const voided = await guest.rpc("external_respond_submittal", { p_token: forSubmittal.token, p_comment: "OK", p_disposition: "approved" });
    const closed = await guest.rpc("external_respond_issue", { p_token: forIssue.token, p_comment: "고쳤습니다" });
    expect([voided.error?.code, closed.error?.code]).toEqual(["22023", "22023"]);
    expect(await server.sql(`select count(*) from public.submittal_reviews where item_id = '${submittal.id}'`)).toBe("0");
    expect(await server.sql(`select count(*) from public.issue_comments where issue_id = '${issueId}'`)).toBe("0");
  });

  it("a reviewer cannot review a private markup it cannot read", async () => {
    const id = firstLine(await server.sql(
      `insert into public.markups (sheet_id, project_id, ann_id, kind, author, visibility)
       values ('${sheetId}', '${projectId}', 'private-1', 'rect', '${editor.id}', 'private') returning id`,
    ));
    expect(await rpcData(reviewer, "set_markup_review", { p_ids: [id], p_status: "approved" })).toBe(0);
    expect(await server.sql(`select review_status from public.markups where id = '${id}'`)).toBe("none");
  });

  it("an editor's backfill brings no review status", async () => {
    const fresh = await createSheet(owner, projectId, "B-201");
    const args = { p_sheet: fresh, p_ann_id: "legacy-1", p_kind: "rect", p_payload: {}, p_page_index: 0, p_layer: "기본", p_review_status: "approved", p_author: null };
    expect(await rpcData(editor, "backfill_markup", args)).toBe(1);
    expect(await server.sql(`select review_status from public.markups where sheet_id = '${fresh}'`)).toBe("none");
  });
});

describe("child rows sent with their project", () => {
  it("take the parent's project instead of being refused", async () => {
    const { error } = await editor.client.from("issue_comments").insert({ issue_id: issueId, project_id: crypto.randomUUID(), body: "확인" });
    expect(error).toBeNull();
    expect(await server.sql(`select distinct project_id from public.issue_comments where issue_id = '${issueId}'`)).toBe(`${projectId}`);
    const rfi = await editor.client.from("rfi_comments").insert({ rfi_id: rfiId, project_id: projectId, body: "확인" });
    expect(rfi.error).toBeNull();
  });
});
