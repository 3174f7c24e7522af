// The action inbox on the server: what a plan in review, its delivery and an overdue
// acknowledgement put in whose inbox, who may move an action or approve a request, and
// that an answer clears what it should.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  approveApprovalRequest, countInboxTodos, queryActionInbox, transitionAction, type InboxItem,
} from "../../web/communication/inbox/service";
import {
  createNotificationPlan, executeNotificationPlan, loadNotificationPlan, submitNotificationPlan, upsertNotificationPlanRecipient,
} from "../../web/projects/changes/service";
import { startServer, type TestServer } from "./harness";
import { castOfRoles, createSheet, type RoleCast } from "./markups-fixture";

let server: TestServer;
let cast: RoleCast;
type Client = RoleCast["owner"]["client"];

const message = (work: Promise<unknown>) => work.then(() => "ok", (error: Error) => error.message);
const inbox = (client: Client) => queryActionInbox(null, 200, client);
const brief = (items: InboxItem[]) => items.map((i) => `${i.category}/${i.itemType}/${i.status}`).sort();
const verbsOf = async (subject: string) =>
  (await server.sql(`select string_agg(verb, ',' order by occurred_at) from public.project_events where subject_id = '${subject}'`)).trim();

/** A verified Change between two fresh sheets of the cast's project. */
async function verifiedChange(): Promise<string> {
  const [from, to] = [await createSheet(cast.owner, cast.projectId), await createSheet(cast.owner, cast.projectId)];
  const id = (await server.sql(`insert into public.changes (project_id, from_sheet_id, to_sheet_id)
    values ('${cast.projectId}', '${from}', '${to}') returning change_id`)).split("\n")[0]!.trim();
  await server.sql(`update public.changes set verification_status = 'verified' where change_id = '${id}'`);
  return id;
}

let planId: string;
let planUpdatedAt: string;

beforeAll(async () => {
  server = await startServer();
  cast = await castOfRoles(server);
  const changeId = await verifiedChange();
  planId = await createNotificationPlan(cast.editor.client, changeId, "A-101 변경", "벽체 위치가 바뀌었습니다");
  planUpdatedAt = (await loadNotificationPlan(cast.editor.client, changeId))!.plan.updated_at as string;
  const add = async (userId: string, obligation: string, ackDueAt: string | null) => {
    planUpdatedAt = (await upsertNotificationPlanRecipient(cast.editor.client, planId, planUpdatedAt, {
      userId, reasonCodes: ["manual_addition"], reasonText: "", obligation, ackDueAt,
    })).updatedAt;
  };
  await add(cast.viewer.id, "action_required", null);
  await add(cast.reviewer.id, "required_ack", new Date(Date.now() - 3_600_000).toISOString());
  planUpdatedAt = (await submitNotificationPlan(cast.editor.client, planId, planUpdatedAt)).updatedAt;
}, 120_000);
afterAll(async () => server?.stop());

describe("the action inbox", () => {
  it("asks the owner to approve a plan in review; only that owner approves it, once", async () => {
    const [request] = (await inbox(cast.owner.client)).filter((i) => i.itemType === "approval_request");
    expect(request).toMatchObject({ category: "my_actions", title: "A-101 변경", status: "pending", projectId: cast.projectId });
    expect(brief(await inbox(cast.editor.client))).toEqual(["waiting_on_others/approval_request/pending"]);
    expect(countInboxTodos(await inbox(cast.editor.client))).toBe(0);
    expect(await inbox(cast.stranger.client)).toEqual([]);

    for (const other of [cast.editor, cast.viewer, cast.stranger]) {
      expect(await message(approveApprovalRequest(request!.itemId, other.client))).toContain("not found");
    }
    expect(await approveApprovalRequest(request!.itemId, cast.owner.client)).toBe(request!.itemId);
    expect(await message(approveApprovalRequest(request!.itemId, cast.owner.client))).toContain("approved");
    expect(await verbsOf(request!.itemId)).toBe("approval.granted");
    expect(await inbox(cast.owner.client)).toEqual([]);
    expect(await inbox(cast.editor.client)).toEqual([]);
  });

  it("gives a delivered action to its recipient and an overdue acknowledgement to both sides until it is answered", async () => {
    const { data: plan } = await cast.owner.client.from("notification_plans").select("updated_at").eq("plan_id", planId).single();
    expect(plan).not.toBeNull();
    await executeNotificationPlan(cast.owner.client, planId, plan!.updated_at as string);

    expect(brief(await inbox(cast.viewer.client))).toEqual(["my_actions/action/assigned"]);
    expect(brief(await inbox(cast.owner.client))).toEqual(["waiting_on_others/action/assigned"]);
    const waiting = await inbox(cast.reviewer.client);
    expect(brief(waiting)).toEqual(["awaiting_ack/notification_recipient/sent", "overdue/notification_recipient/sent"]);
    expect(countInboxTodos(waiting)).toBe(1);
    expect(await queryActionInbox("overdue", 0, cast.reviewer.client)).toHaveLength(1);
    expect(await message(queryActionInbox("later" as never, 10, cast.reviewer.client))).toContain("unknown inbox category");

    // The hourly job escalates once.
    expect((await server.sql("select public.fire_ack_escalations()")).trim()).toBe("1");
    expect((await server.sql("select public.fire_ack_escalations()")).trim()).toBe("0");
    expect(brief(await inbox(cast.owner.client))).toContain("my_actions/escalation/open");

    const recipient = waiting[0]!.itemId;
    const ack = (kind: string) => cast.reviewer.client.rpc("record_notification_acknowledgement", {
      p_plan_recipient_id: recipient, p_kind: kind, p_idempotency_key: `inbox:${kind}`, p_note: null,
    });
    expect((await ack("viewed")).error).toBeNull();
    expect(countInboxTodos(await inbox(cast.reviewer.client))).toBe(1);
    expect((await ack("acknowledged")).error).toBeNull();
    expect(await inbox(cast.reviewer.client)).toEqual([]);
    expect(brief(await inbox(cast.owner.client))).toEqual(["waiting_on_others/action/assigned"]);
  });

  it("moves an action only along its machine, by the right person, with a reason or evidence where due", async () => {
    const [action] = await inbox(cast.viewer.client);
    const id = action!.itemId;
    const step = (client: Client, status: Parameters<typeof transitionAction>[1], extra: { evidence?: unknown[]; waiver?: string; reason?: string } = {}) =>
      message(transitionAction(id, status, extra.evidence ?? null, extra.waiver ?? null, extra.reason ?? null, client));

    const refusals: [Client, Parameters<typeof transitionAction>[1], string][] = [
      [cast.stranger.client, "accepted", "not found"],
      [cast.editor.client, "accepted", "not found"],
      [cast.owner.client, "accepted", "권한이 없습니다"],
      [cast.viewer.client, "cancelled", "권한이 없습니다"],
      [cast.viewer.client, "completed", "허용되지 않은 상태 전이"],
    ];
    for (const [client, status, refusal] of refusals) expect(await step(client, status)).toContain(refusal);

    expect(await transitionAction(id, "accepted", null, null, null, cast.viewer.client)).toMatchObject({ status: "accepted", revision: 2 });
    expect(await step(cast.viewer.client, "in_progress")).toBe("ok");
    expect(await step(cast.viewer.client, "blocked", { reason: "  " })).toContain("보류 사유");
    expect(await step(cast.viewer.client, "blocked", { reason: "자재 미입고" })).toBe("ok");
    expect(await step(cast.viewer.client, "in_progress")).toBe("ok");
    expect(await step(cast.viewer.client, "completed")).toContain("증빙 또는 면제");
    const foreignDecision = (await server.sql(`insert into public.project_decisions (project_id, title, idempotency_key)
      values ('${cast.otherProjectId}', '남의 결정', 'k') returning id`)).split("\n")[0]!.trim();
    expect(await step(cast.viewer.client, "completed", { waiver: foreignDecision })).toContain("증빙 또는 면제");
    const flood = Array.from({ length: 50_000 }, (_, i) => ({ kind: "photo", id: `p${i}` }));
    expect(await step(cast.viewer.client, "completed", { evidence: flood })).toContain("the completion evidence is larger than 1048576 bytes");
    const done = await transitionAction(id, "completed", [{ kind: "photo", id: "p1" }], null, null, cast.viewer.client);
    expect(done).toMatchObject({ actionId: id, status: "completed", revision: 6 });
    expect(await step(cast.owner.client, "cancelled")).toContain("허용되지 않은 상태 전이");
    expect(await verbsOf(id)).toBe("action.assigned,action.accepted,action.in_progress,action.blocked,action.in_progress,action.completed");
    expect(await inbox(cast.viewer.client)).toEqual([]);
  });

  it("lets clients read only their own rows and write none", async () => {
    const read = async (client: Client, table: string) => ((await client.from(table).select("*")).data ?? []).length;
    expect(await read(cast.viewer.client, "project_actions")).toBe(1);
    expect(await read(cast.reviewer.client, "project_actions")).toBe(0);
    expect(await read(cast.stranger.client, "project_actions")).toBe(0);
    expect(await read(cast.owner.client, "approval_requests")).toBe(1);
    expect(await read(cast.viewer.client, "approval_requests")).toBe(0);
    expect(await read(cast.reviewer.client, "escalations")).toBe(1);
    expect(await read(cast.viewer.client, "escalations")).toBe(0);
    const { error } = await cast.viewer.client.from("project_actions").update({ status: "cancelled" }).eq("project_id", cast.projectId);
    expect(error).not.toBeNull();
    const { error: insert } = await cast.owner.client.from("approval_requests").insert({ project_id: cast.projectId, plan_id: planId, approver_id: cast.owner.id });
    expect(insert).not.toBeNull();
  });
});
