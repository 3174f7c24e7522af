// Changes of new drawing versions on the server: detection on publish, exact-v1 evidence from
// the upload, reviews with their events, impacts, and notification plans up to delivery.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { unbakedDrawing } from "../../web/markups/pdf/bakeRecord";
import { runChangeEnrichment } from "../../web/projects/changes/enrichment";
import { defaultEnrichmentDeps } from "../../web/projects/changes/enrichment-deps";
import {
  StaleChangeReviewError,
  StaleImpactReviewError,
  approveNotificationPlan,
  createNotificationPlan,
  executeNotificationPlan,
  loadChange,
  loadDeliveryTimeline,
  loadImpactReview,
  loadNotificationPlan,
  runImpactAnalysis,
  submitImpactReview,
  submitNotificationPlan,
  submitReview,
  updateNotificationPlanContent,
  upsertNotificationPlanRecipient,
} from "../../web/projects/changes/service";
import { fetchPut, uploadSheetVersion } from "../../web/projects/service";
import { startServer, type TestServer } from "./harness";
import { castOfRoles, type RoleCast } from "./markups-fixture";
import { fileOf, wallPlanPdf } from "./projects-fixture";

let server: TestServer;
let cast: RoleCast;


const enrich = (client: RoleCast["owner"]["client"], sheetId: string) => runChangeEnrichment(client, sheetId, defaultEnrichmentDeps);
const upload = (bytes: Uint8Array, sheetNo: string, enrichChange: typeof enrich | (() => Promise<void>) = enrich) =>
  uploadSheetVersion(cast.editor.client, cast.projectId, fileOf(bytes, `${sheetNo}.pdf`), { sheetNo }, undefined, {
    put: fetchPut, ensureThumbnail: () => {}, enrichChange,
  });
const changesOf = async (sheetNo: string) =>
  (await server.sql(`select count(*) from public.changes c join public.sheets s on s.id = c.to_sheet_id
    where s.sheet_no = '${sheetNo}'`)).trim();
const events = async (subject: string) =>
  (await server.sql(`select string_agg(verb, ',' order by occurred_at) from public.project_events where subject_id = '${subject}'`)).trim();
const message = (work: Promise<unknown>) => work.then(() => "ok", (error: Error) => error.message);

beforeAll(async () => {
  server = await startServer();
  cast = await castOfRoles(server);
}, 120_000);
afterAll(async () => server?.stop());

describe("Changes of new versions", () => {
  it("are detected once per new version after a published one, never for version 1 or a roll-back", async () => {
    const v1 = await upload(await wallPlanPdf(100), "A-101", async () => {});
    expect(await changesOf("A-101")).toBe("0");
    expect(await events(v1.id)).toBe("sheet.version_published");
    const v2 = await upload(await wallPlanPdf(100), "A-101", async () => {});
    expect(await changesOf("A-101")).toBe("1");
    const change = await loadChange(cast.viewer.client, v2.id);
    expect(change).toMatchObject({ verification_status: "detected", from_sheet_id: v1.id });
    expect(await events(change!.change_id as string)).toBe("change.detected");
    const { error } = await cast.owner.client.rpc("publish_sheet_version", { p_new_sheet: v1.id });
    expect(error).toBeNull();
    expect(await changesOf("A-101")).toBe("1");
    expect(await events(v1.id)).toBe("sheet.version_published");
  });

  it("take exact-v1 evidence only once, with content hashes the storage recorded, and a failure leaves them detected", async () => {
    await upload(await wallPlanPdf(100), "A-102", async () => {});
    const v2 = await upload(await wallPlanPdf(100), "A-102", async () => {});
    const change = (await loadChange(cast.editor.client, v2.id))!;
    const args = {
      p_change_id: change.change_id, p_outcome: "not_comparable", p_not_comparable_reason: "format_mismatch",
      p_from_content_hash: "0".repeat(64), p_to_content_hash: "1".repeat(64), p_from_raster_hash: null, p_to_raster_hash: null,
      p_from_raster_profile: null, p_to_raster_profile: null, p_spatial_scope: { pages: [] }, p_summary: {},
      p_summary_hash: "2".repeat(64), p_evidence_refs: [{}, {}, {}], p_change_ratio: null,
    };
    expect(await message(Promise.resolve(cast.editor.client.rpc("enrich_change_exact_v1", args)).then(({ error }) => { if (error) throw error; })))
      .toContain("content hashes do not match");
    expect(await message(submitReview(cast.owner.client, change.change_id as string, change.updated_at as string, "verified")))
      .toContain("exact-v1 evidence");

    await cast.editor.client.rpc("record_change_enrichment_failure_exact_v1", { p_change_id: change.change_id, p_reason: "render_failed" });
    expect((await loadChange(cast.editor.client, v2.id))!.verification_status).toBe("detected");

    await enrich(cast.editor.client, v2.id);
    const enriched = (await loadChange(cast.editor.client, v2.id))!;
    expect(enriched).toMatchObject({ verification_status: "needs_review", enrichment_algorithm: "exact-v1", change_ratio: 0 });
    expect((enriched.evidence_refs as unknown[]).length).toBe(5);
    await enrich(cast.editor.client, v2.id);
    expect((await loadChange(cast.editor.client, v2.id))!.updated_at).toBe(enriched.updated_at);
  });

  it("check files stored before uploads recorded their hash once the server has hashed them at start", async () => {
    await upload(await wallPlanPdf(100), "A-106", async () => {});
    const v2 = await upload(await wallPlanPdf(260), "A-106", async () => {});
    const hashes = () => server.sql(`select o.name || '=' || coalesce(o.metadata ->> 'sha256', '') from storage.objects o
      join public.sheets s on s.storage_path = o.name where s.sheet_no = 'A-106' order by o.name`);
    const recorded = await hashes();
    await server.sql(`update storage.objects o set metadata = o.metadata - 'sha256'
      from public.sheets s where s.storage_path = o.name and s.sheet_no = 'A-106'`);
    await enrich(cast.editor.client, v2.id);
    expect((await loadChange(cast.editor.client, v2.id))!.verification_status).toBe("detected");

    await server.kill();
    await server.restart();
    await expect.poll(hashes).toBe(recorded);
    await enrich(cast.editor.client, v2.id);
    expect((await loadChange(cast.editor.client, v2.id))!.verification_status).toBe("needs_review");
  });

  it("describe the drawing's own change: carried markups baked into the stored file are neither a change nor an impact", async () => {
    const carried = (bytes: Uint8Array, sheetNo: string) =>
      uploadSheetVersion(cast.editor.client, cast.projectId, fileOf(bytes, `${sheetNo}.pdf`), { sheetNo, carryForward: true }, undefined, {
        put: fetchPut, ensureThumbnail: () => {}, enrichChange: enrich,
      });
    const v1 = await upload(await wallPlanPdf(100), "A-109", async () => {});
    await server.sql(`insert into public.markups (sheet_id, project_id, ann_id, kind, payload, author, visibility)
      values ('${v1.id}', '${cast.projectId}', 'ann_note', 'rect',
      '{"geometry":{"type":"rect","points":[{"x":200,"y":100},{"x":300,"y":100},{"x":300,"y":180},{"x":200,"y":180}]},"style":{"strokeColor":"#ff0000","strokeWidth":4}}',
      '${cast.editor.id}', 'published')`);
    const same = await carried(await wallPlanPdf(100), "A-109");
    const baked = await server.sql(`select count(*) from public.markups where sheet_id = '${same.id}'`);
    expect(baked.trim()).toBe("1");
    const unchanged = (await loadChange(cast.editor.client, same.id))!;
    expect(unchanged).toMatchObject({ verification_status: "needs_review", change_ratio: 0 });
    expect(unchanged.from_raster_hash).toBe(unchanged.to_raster_hash);
    // The stored file keeps the carried markup drawn in.
    const stored = await cast.editor.client.storage.from("drawings").download(same.storagePath!);
    expect(await unbakedDrawing(new Uint8Array(await stored.data!.arrayBuffer()))).not.toBeNull();
    await runImpactAnalysis(cast.editor.client, unchanged.change_id as string);
    expect((await loadImpactReview(cast.editor.client, unchanged.change_id as string)).impacts).toEqual([]);

    const moved = await carried(await wallPlanPdf(260), "A-109");
    const changed = (await loadChange(cast.editor.client, moved.id))!;
    expect(changed.change_ratio as number).toBeGreaterThan(0);
    expect(changed.from_raster_hash).toBe(unchanged.to_raster_hash);
  });

  it("is reviewed by owners and editors with an optimistic check and an event read back", async () => {
    await upload(await wallPlanPdf(100), "A-103");
    const v2 = await upload(await wallPlanPdf(260), "A-103");
    const change = (await loadChange(cast.editor.client, v2.id))!;
    expect(change.verification_status).toBe("needs_review");
    expect(change.change_ratio as number).toBeGreaterThan(0);
    const id = change.change_id as string;
    const updatedAt = change.updated_at as string;

    expect(await message(submitReview(cast.viewer.client, id, updatedAt, "verified"))).toContain("owner 또는 editor");
    expect(await message(submitReview(cast.stranger.client, id, updatedAt, "verified"))).toContain("not found");
    await expect(submitReview(cast.owner.client, id, "2000-01-01 00:00:00+00", "verified")).rejects.toBeInstanceOf(StaleChangeReviewError);

    const review = await submitReview(cast.owner.client, id, updatedAt, "verified");
    expect(review.event.verb).toBe("change.verified");
    await expect(submitReview(cast.editor.client, id, updatedAt, "rejected")).rejects.toBeInstanceOf(StaleChangeReviewError);
  });

  it("reads the project timeline newest first, a page at a time, for members only", async () => {
    const timeline = async (client: RoleCast["owner"]["client"], args: Record<string, unknown>) => {
      const { data, error } = await client.rpc("query_project_timeline", { p_project_id: cast.projectId, ...args });
      if (error) throw new Error(error.message);
      return data as { event_id: string; occurred_at: string; verb: string; actor_kind: string; evidence_refs: unknown; data: unknown }[];
    };
    const all = await timeline(cast.viewer.client, { p_limit: 1000 });
    expect(all.length).toBeGreaterThan(2);
    expect(all.length).toBeLessThanOrEqual(100);
    expect(all[0]).toMatchObject({ actor_kind: "human", evidence_refs: expect.any(Array), data: expect.any(Object) });
    const times = all.map((e) => Date.parse(e.occurred_at));
    expect([...times].sort((a, b) => b - a)).toEqual(times);

    const first = await timeline(cast.viewer.client, { p_limit: 2 });
    const next = await timeline(cast.viewer.client, { p_limit: 2, p_before_occurred_at: first[1]!.occurred_at, p_before_event_id: first[1]!.event_id });
    expect([...first, ...next].map((e) => e.event_id)).toEqual(all.slice(0, 4).map((e) => e.event_id));
    expect(await timeline(cast.viewer.client, { p_limit: 0 })).toHaveLength(1);
    expect(await timeline(cast.stranger.client, {})).toEqual([]);
  });
});

describe("impacts and notification plans", () => {
  it("propose the overlapping markup and the open pinned issue, then deliver an approved plan to included members only", async () => {
    const v1 = await upload(await wallPlanPdf(100), "A-104");
    // A markup over the wall's new place on version 2 and one far away; issues on the chain.
    const v2 = await upload(await wallPlanPdf(260), "A-104", async () => {});
    const markup = (ann: string, x: number) =>
      server.sql(`insert into public.markups (sheet_id, project_id, ann_id, kind, payload, author, visibility)
        values ('${v2.id}', '${cast.projectId}', '${ann}', 'rect',
        '{"geometry":{"type":"rect","points":[{"x":${x},"y":100},{"x":${x + 20},"y":100},{"x":${x + 20},"y":120},{"x":${x},"y":120}]}}',
        '${cast.reviewer.id}', 'published') returning id`);
    const near = (await markup("ann_near", 250)).split("\n")[0]!.trim();
    await markup("ann_far", 30);
    const issue = async (title: string) => {
      const { data, error } = await cast.editor.client.rpc("create_issue", {
        p_sheet: v1.id, p_page: 0, p_x: 10, p_y: 10, p_title: title, p_desc: "", p_priority: "normal", p_assignee: cast.viewer.id, p_due: null,
      });
      if (error) throw new Error(error.message);
      return (data as { id: string }).id;
    };
    const open = await issue("누수");
    const closed = await issue("끝난 일");
    await server.sql(`update public.issues set status = 'closed' where id = '${closed}'`);
    await enrich(cast.editor.client, v2.id);
    const change = (await loadChange(cast.editor.client, v2.id))!;
    const changeId = change.change_id as string;

    expect(await message(runImpactAnalysis(cast.viewer.client, changeId))).toContain("owner 또는 editor");
    const first = await runImpactAnalysis(cast.editor.client, changeId);
    expect(await runImpactAnalysis(cast.editor.client, changeId)).toEqual(first);
    const review = await loadImpactReview(cast.viewer.client, changeId);
    expect(review.impacts.map((i) => i.target_id).sort()).toEqual([near, open].sort());
    expect(review.recipients.map((r) => r.principal_id)).toEqual(expect.arrayContaining([cast.reviewer.id, cast.viewer.id, cast.owner.id]));

    const impact = review.impacts.find((i) => i.target_id === open)!;
    await expect(submitImpactReview(cast.editor.client, impact.impact_id as string, "2000-01-01 00:00:00+00", "confirmed"))
      .rejects.toBeInstanceOf(StaleImpactReviewError);
    const confirmed = await submitImpactReview(cast.editor.client, impact.impact_id as string, impact.updated_at as string, "confirmed");
    expect(confirmed.event.verb).toBe("impact.confirmed");

    expect(await message(createNotificationPlan(cast.editor.client, changeId, "도면 변경 알림", "확인해 주세요"))).toContain("검증된");
    await submitReview(cast.owner.client, changeId, change.updated_at as string, "verified");
    const planId = await createNotificationPlan(cast.editor.client, changeId, "도면 변경 알림", "확인해 주세요");
    let { plan } = (await loadNotificationPlan(cast.viewer.client, changeId))!;
    const stale = plan.updated_at as string;
    let step = await submitNotificationPlan(cast.editor.client, planId, stale);
    expect(await message(approveNotificationPlan(cast.editor.client, planId, stale))).toContain("STALE_NOTIFICATION_PLAN");
    step = await approveNotificationPlan(cast.owner.client, planId, step.updatedAt);
    expect(step.status).toBe("approved");

    // An edit after approval takes the approval back.
    step = await updateNotificationPlanContent(cast.editor.client, planId, step.updatedAt, "도면 변경 알림 (수정)", "다시 확인해 주세요");
    expect(step.status).toBe("in_review");
    ({ plan } = (await loadNotificationPlan(cast.viewer.client, changeId))!);
    expect(plan.approval_invalidated_at).not.toBeNull();
    const outsider = { userId: cast.stranger.id, reasonCodes: ["manual_addition"], reasonText: "외부", obligation: "reference", ackDueAt: null };
    expect(await message(upsertNotificationPlanRecipient(cast.editor.client, planId, step.updatedAt, outsider))).toContain("활성 멤버");

    step = await approveNotificationPlan(cast.owner.client, planId, step.updatedAt);
    // In-app delivery writes through the bell's notify(); without the bell there is nothing to deliver to.
    if ((await server.sql(`select to_regprocedure('public.notify(uuid[],text,uuid,text,jsonb,uuid)') is not null`)).trim() !== "t") return;
    const sent = await executeNotificationPlan(cast.owner.client, planId, step.updatedAt);
    expect(sent.status).toBe("completed");
    const { recipients } = (await loadNotificationPlan(cast.viewer.client, changeId))!;
    expect(sent.deliveryCount).toBe(recipients.length);

    // The published version also notified every member; the plan's notice is the one of its kind.
    const { data: notices } = await cast.viewer.client
      .from("notifications")
      .select("kind, plan_recipient_id, plan_subject")
      .eq("kind", "change_notification");
    expect(notices).toEqual([expect.objectContaining({ kind: "change_notification", plan_subject: "도면 변경 알림 (수정)" })]);
    expect((await cast.stranger.client.from("notifications").select("id")).data).toEqual([]);

    const mine = recipients.find((r) => r.recipient_user_id === cast.viewer.id)!;
    const ack = (key: string) => cast.viewer.client.rpc("record_notification_acknowledgement", {
      p_plan_recipient_id: mine.plan_recipient_id, p_kind: "viewed", p_idempotency_key: key, p_note: null,
    });
    const once = await ack("notification:x:viewed");
    expect((await ack("notification:x:viewed")).data).toBe(once.data);
    expect((await cast.reviewer.client.rpc("record_notification_acknowledgement", {
      p_plan_recipient_id: mine.plan_recipient_id, p_kind: "viewed", p_idempotency_key: "k", p_note: null,
    })).error).not.toBeNull();
    const timeline = await loadDeliveryTimeline(cast.viewer.client, planId);
    const entry = timeline.find((t) => t.recipientUserId === cast.viewer.id)!;
    expect(entry).toMatchObject({ deliveryStatus: "delivered", acknowledgements: [expect.objectContaining({ kind: "viewed" })] });
  });

  it("propose the open requests for quotation that carry a drawing of the chain, with their authors to act", async () => {
    const v1 = await upload(await wallPlanPdf(100), "A-107", async () => {});
    const other = await upload(await wallPlanPdf(100), "A-108", async () => {});
    const v2 = await upload(await wallPlanPdf(260), "A-107", async () => {});
    const attach = (rfqId: string, sheetId: string) =>
      server.sql(`insert into public.rfq_attachments (rfq_id, sheet_id, project_id) values ('${rfqId}', '${sheetId}', '${cast.projectId}')`);
    const rfq = async (number: number, status: string, sheetId: string) => {
      const id = (await server.sql(`insert into public.rfqs (project_id, number, title, created_by)
        values ('${cast.projectId}', ${number}, '철근 견적 ${number}', '${cast.reviewer.id}') returning id`)).split("\n")[0]!.trim();
      await attach(id, sheetId);
      await server.sql(`update public.rfqs set status = '${status}' where id = '${id}'`);
      return id;
    };
    const open = await rfq(901, "sent", v1.id);
    await attach(open, v2.id);
    await rfq(902, "void", v1.id);
    await rfq(903, "draft", other.id);
    const changeId = (await loadChange(cast.editor.client, v2.id))!.change_id as string;

    await runImpactAnalysis(cast.editor.client, changeId);
    const review = await loadImpactReview(cast.viewer.client, changeId);
    const rfqs = review.impacts.filter((i) => i.target_type === "rfq");
    expect(rfqs).toEqual([expect.objectContaining({ target_id: open, basis: "direct_link", evidence: expect.objectContaining({ rule: "attached_open_rfq" }) })]);
    expect(review.recipients.find((r) => r.principal_id === cast.reviewer.id))
      .toMatchObject({ obligation: "action_required", reason_codes: expect.arrayContaining(["rfq_author"]) });
  });
});
