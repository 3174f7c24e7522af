// Report templates and project reports through the official client: who writes and reads
// templates, numbered versions under concurrent saves, appended sections, the server-owned
// columns of reports, the published lock and the publishing gate.
import { createClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { PDFDocument } from "pdf-lib";
import WebSocket from "ws";
import { ApiError } from "../../web/core/diag/api-error";
import { KO_DICTIONARY } from "../../web/text/dictionary";
import {
  createFinalReport,
  createTemplateReport,
  createPeriodReport,
  publishProjectReport,
  deleteProjectReport,
  listProjectReports,
  readReportData,
  saveReportData,
  saveReportImageEdit,
  saveReportSummary,
  setProjectReportStatus,
} from "../../web/reports/service";
import { drawingFromSheetRefDetailed } from "../../web/reports/maps/netMap";
import { createTemplateVersion } from "../../web/reports/templates/service";
import { startServer, type TestServer } from "./harness";
import { castOfRoles, createSheet, type MarkupPerson, type RoleCast } from "./markups-fixture";

let server: TestServer;
let cast: RoleCast;
let orgId = "";
let setId = "";

beforeAll(async () => {
  server = await startServer();
  cast = await castOfRoles(server);
  const { data, error } = await cast.owner.client.rpc("create_org", { p_name: "보고서 회사" });
  if (error) throw new Error(error.message);
  orgId = data as string;
  await server.sql(
    `insert into public.org_members (org_id, user_id, role) values ('${orgId}', '${cast.editor.id}', 'member'), ('${orgId}', '${cast.viewer.id}', 'guest')`,
  );
  const set = await cast.owner.client.from("report_template_sets").insert({ org_id: orgId, name: "주간보고", status: "ready" }).select().single();
  if (set.error) throw new Error(set.error.message);
  setId = (set.data as { id: string }).id;
}, 60_000);
afterAll(async () => server?.stop());

const section = (title: string, order = 1) => ({ title, kind: "input" as const, order });
const saveVersion = (person: MarkupPerson, sections: object[] = [section("공사 개요")]) =>
  person.client.rpc("create_template_version", { p_org: orgId, p_set: setId, p_name: "주간보고", p_kind: "weekly", p_sections: sections });

describe("report templates", () => {
  it("keeps a new set collecting whatever status is sent, and its sources to the organisation's managers", async () => {
    const { data } = await cast.owner.client.from("report_template_sets").select("status, created_by").eq("id", setId).single();
    expect(data).toEqual({ status: "collecting", created_by: cast.owner.id });
    const source = await cast.owner.client.from("report_template_sources").insert({ set_id: setId, filename: "1주차.docx", format: "docx", content_text: "공사 개요" });
    expect(source.error).toBeNull();
    for (const person of [cast.editor, cast.viewer, cast.stranger]) {
      expect((await person.client.from("report_template_sources").select("id")).data).toEqual([]);
      const wrote = await person.client.from("report_template_sets").insert({ org_id: orgId, name: "남의 것" });
      expect(wrote.error?.code).toBe("42501");
    }
  });

  it("numbers concurrent saves apart, keeps one version ready, and shows ready ones to members but not guests", async () => {
    expect((await saveVersion(cast.owner, [])).error?.message).toBe("최소 1개 섹션이 필요합니다");
    expect((await saveVersion(cast.editor)).error?.code).toBe("42501");
    const first = await saveVersion(cast.owner);
    expect(first.data).toMatchObject({ version: 1, status: "ready", replaces_id: null });
    const both = await Promise.all([saveVersion(cast.owner), saveVersion(cast.owner)]);
    expect(both.map((r) => r.error)).toEqual([null, null]);
    const { data: versions } = await cast.owner.client.from("report_templates").select("id, version, status, replaces_id").eq("set_id", setId).order("version");
    expect(versions!.map((v) => [v.version, v.status])).toEqual([[1, "archived"], [2, "archived"], [3, "ready"]]);
    expect(versions![2]!.replaces_id).toBe(versions![1]!.id);
    expect((await cast.owner.client.from("report_template_sets").select("status").eq("id", setId).single()).data).toEqual({ status: "ready" });
    expect((await cast.editor.client.from("report_templates").select("version")).data).toEqual([{ version: 3 }]);
    expect((await cast.viewer.client.from("report_templates").select("version")).data).toEqual([]);
  });

  it("accepts the studio's plain insert of a version and keeps the version's rules on the server", async () => {
    const owner = cast.owner.client;
    const made = await owner.from("report_template_sets").insert({ org_id: orgId, name: "월간보고" }).select("id").single();
    const set = (made.data as { id: string }).id;
    const other = await owner.from("report_template_sources").insert({ set_id: setId, filename: "남의.docx", format: "docx", content_text: "x" }).select("id").single();
    // A client cannot mark a set ready before it has a ready version.
    await owner.from("report_template_sets").update({ status: "ready" }).eq("id", set);
    expect((await owner.from("report_template_sets").select("status").eq("id", set).single()).data).toEqual({ status: "collecting" });

    const first = await createTemplateVersion(owner, orgId, set, " 월간보고 ", "monthly", [section("공정 현황")]);
    expect(first).toMatchObject({ version: 1, status: "ready", replaces_id: null, created_by: cast.owner.id, name: "월간보고" });
    expect((await owner.from("report_template_sets").select("status").eq("id", set).single()).data).toEqual({ status: "ready" });

    const forged = await owner.from("report_templates")
      .insert({ org_id: orgId, set_id: set, name: "월간보고", sections: [section("공정 현황")], version: 99, status: "archived", replaces_id: null, created_by: cast.editor.id })
      .select("version, status, replaces_id, created_by").single();
    expect(forged.data).toEqual({ version: 2, status: "ready", replaces_id: first.id, created_by: cast.owner.id });

    const both = await Promise.all([0, 1].map(() => createTemplateVersion(owner, orgId, set, "월간보고", "monthly", [section("공정 현황")])));
    expect(both.map((v) => v.version).sort()).toEqual([3, 4]);
    const { data: versions } = await owner.from("report_templates").select("version, status").eq("set_id", set).order("version");
    expect(versions!.map((v) => [v.version, v.status])).toEqual([[1, "archived"], [2, "archived"], [3, "archived"], [4, "ready"]]);

    await expect(createTemplateVersion(cast.editor.client, orgId, set, "월간보고", "", [section("x")])).rejects.toThrow(/not one of the organisation|row-level security/);
    await expect(createTemplateVersion(owner, orgId, set, "월간보고", "", [section("x")], (other.data as { id: string }).id)).rejects.toThrow("the format master is not a source of this set");
    const empty = await owner.from("report_templates").insert({ org_id: orgId, set_id: set, name: "빈", sections: [] });
    expect(empty.error?.message).toBe("최소 1개 섹션이 필요합니다");
    const huge = await owner.from("report_templates").insert({ org_id: orgId, set_id: set, name: "큰", sections: [{ ...section("x"), hint: "가".repeat(400_000) }] });
    expect(huge.error?.message).toBe("the template's section list is larger than 1048576 bytes");
  });

  it("appends only new titles after the highest order, once, and only for managers", async () => {
    const { data: ready } = await cast.owner.client.from("report_templates").select("id").eq("set_id", setId).eq("status", "ready").single();
    const pads = [section("사진대지 1", 0), section("공사 개요", 0)];
    const added = await cast.owner.client.rpc("append_template_sections", { p_template: ready!.id, p_sections: pads });
    expect(added.data).toMatchObject({ added: 1, merged: [{ title: "공사 개요", order: 1 }, { title: "사진대지 1", order: 2 }] });
    expect((await cast.owner.client.rpc("append_template_sections", { p_template: ready!.id, p_sections: pads })).data).toMatchObject({ added: 0 });
    expect((await cast.editor.client.rpc("append_template_sections", { p_template: ready!.id, p_sections: pads })).error?.code).toBe("42501");
    const edited = await cast.owner.client.from("report_templates").update({ version: 9 }).eq("id", ready!.id);
    expect(edited.error?.code).toBe("42501");
  });
});

describe("project reports", () => {
  const newReport = (person: MarkupPerson, fields: Record<string, unknown> = {}) =>
    person.client
      .from("project_reports")
      .insert({ project_id: cast.projectId, title: "3월 1주", period_start: "2026-03-02", period_end: "2026-03-08", data: { version: 1 }, ...fields })
      .select()
      .single();

  it("refuses report data larger than a site form's", async () => {
    const { status, error } = await newReport(cast.editor, { data: { version: 1, notes: "가".repeat(400_000) } });
    expect([status, error?.message]).toEqual([400, "the report's data is larger than 1048576 bytes"]);
  });

  it("refuses strangers, viewers and templates the writer cannot read; forged columns are the server's", async () => {
    expect((await newReport(cast.viewer)).error?.code).toBe("42501");
    expect((await newReport(cast.stranger)).error?.code).toBe("42501");
    const { data: archived } = await cast.owner.client.from("report_templates").select("id").eq("set_id", setId).eq("version", 1).single();
    expect((await newReport(cast.editor, { report_type: "template", template_id: archived!.id })).error?.code).toBe("42501");
    const made = await newReport(cast.editor, { status: "published", ai_summary: "가짜", created_by: cast.owner.id, published_at: "2026-01-01T00:00:00Z" });
    expect(made.data).toMatchObject({ status: "draft", ai_summary: null, created_by: cast.editor.id, published_at: null });
    expect((await cast.stranger.client.from("project_reports").select("id")).data).toEqual([]);
    const reviewerDelete = await cast.reviewer.client.from("project_reports").delete().eq("id", made.data!.id).select("id");
    expect(reviewerDelete.data).toEqual([]);
    const own = await cast.editor.client.from("project_reports").delete().eq("id", made.data!.id).select("id");
    expect(own.data).toEqual([{ id: made.data!.id }]);
  });

  it("moves each update's revision, moves status only between draft and review, gates and then locks publishing", async () => {
    const filled = [{ title: "개요", kind: "fixed" }, { title: "공정", kind: "input", confirmed: false }];
    const { data: made } = await newReport(cast.editor, { report_type: "template", data: { filled } });
    const id = made!.id as string;
    const revision = async () => (await cast.editor.client.from("project_reports").select("updated_at, status").eq("id", id).single()).data!;
    const before = await revision();
    await cast.editor.client.from("project_reports").update({ status: "in_review" }).eq("id", id);
    const reviewed = await revision();
    expect(reviewed.status).toBe("in_review");
    expect(reviewed.updated_at).not.toBe(before.updated_at);
    await cast.editor.client.from("project_reports").update({ status: "published" }).eq("id", id);
    expect((await revision()).status).toBe("in_review");

    const gated = await cast.editor.client.rpc("publish_project_report", { p_report: id });
    expect(gated.error?.message).toMatch(/1개/);
    expect((await cast.viewer.client.rpc("publish_project_report", { p_report: id })).error?.code).toBe("42501");
    await cast.editor.client.from("project_reports").update({ data: { filled: [filled[0], { ...filled[1], confirmed: true }] } }).eq("id", id);
    expect((await cast.editor.client.rpc("publish_project_report", { p_report: id })).error).toBeNull();
    const published = await cast.editor.client.from("project_reports").select("status, published_at").eq("id", id).single();
    expect(published.data).toMatchObject({ status: "published", published_at: expect.any(String) });
    const edited = await cast.editor.client.from("project_reports").update({ title: "바꿈" }).eq("id", id).select("id");
    expect(edited.data).toEqual([]);
    const removed = await cast.owner.client.from("project_reports").delete().eq("id", id).select("id");
    expect(removed.data).toEqual([]);
  });

  it("lets writers switch schedules and viewers only read them", async () => {
    const saved = await cast.editor.client.from("report_schedules").upsert({ project_id: cast.projectId, cadence: "weekly", enabled: true }, { onConflict: "project_id,cadence" }).select("id");
    expect(saved.error).toBeNull();
    const off = await cast.editor.client.from("report_schedules").upsert({ project_id: cast.projectId, cadence: "weekly", enabled: false }, { onConflict: "project_id,cadence" }).select("enabled");
    expect(off.data).toEqual([{ enabled: false }]);
    expect((await cast.viewer.client.from("report_schedules").select("enabled")).data).toEqual([{ enabled: false }]);
    const refused = await cast.viewer.client.from("report_schedules").upsert({ project_id: cast.projectId, cadence: "monthly", enabled: true }, { onConflict: "project_id,cadence" });
    expect(refused.error?.code).toBe("42501");
  });
});

describe("report files", () => {
  // A PNG's signature for images, a ZIP archive's for office parts: files are what they are named.
  const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  const zip = new Uint8Array([0x50, 0x4b, 0x03, 0x04, 0x14, 0x00, 0x06, 0x00]);
  const upload = (person: MarkupPerson, path: string, bytes = path.endsWith(".png") ? png : zip) =>
    person.client.storage.from("drawings").upload(path, bytes, { contentType: "application/octet-stream" });
  const page = new TextEncoder().encode("<html><script>alert(1)</script></html>");

  it("keeps part files to the organisation's managers under its folder, and report images to writers of unpublished reports", async () => {
    const { data: ready } = await cast.owner.client.from("report_templates").select("id").eq("set_id", setId).eq("status", "ready").single();
    const { data: part } = await cast.owner.client.from("report_template_parts").insert({ template_id: ready!.id, name: "표지", ord: 0 }).select("id").single();
    const partPath = `${orgId}/tplpart_${part!.id}__${crypto.randomUUID()}.docx`;
    expect((await upload(cast.editor, partPath)).error).not.toBeNull();
    expect((await upload(cast.owner, `${cast.projectId}/tplpart_${part!.id}__${crypto.randomUUID()}.docx`)).error).not.toBeNull();
    expect((await upload(cast.owner, partPath, page)).error?.message).toMatch(/upload scan/);
    expect((await upload(cast.owner, partPath)).error).toBeNull();
    expect((await cast.editor.client.storage.from("drawings").download(partPath)).error).toBeNull();
    expect((await cast.stranger.client.storage.from("drawings").download(partPath)).error).not.toBeNull();

    const { data: report } = await cast.editor.client
      .from("project_reports")
      .insert({ project_id: cast.projectId, title: "사진", data: {} })
      .select("id")
      .single();
    const image = `${cast.projectId}/rptimg_${report!.id}__0_1_2__${crypto.randomUUID()}.png`;
    expect((await upload(cast.viewer, image)).error).not.toBeNull();
    expect((await upload(cast.editor, `${cast.otherProjectId}/rptimg_${report!.id}__0_1_2__${crypto.randomUUID()}.png`)).error).not.toBeNull();
    expect((await upload(cast.editor, image, page)).error?.message).toMatch(/upload scan/);
    expect((await upload(cast.editor, image)).error).toBeNull();
    expect((await cast.viewer.client.storage.from("drawings").download(image)).error).toBeNull();

    await cast.editor.client.from("project_reports").delete().eq("id", report!.id);
    await cast.owner.client.from("report_template_parts").delete().eq("id", part!.id);
    expect(await server.sql(`select count(*) from storage.objects where name in ('${image}', '${partPath}')`)).toMatch(/^\s*0\s*$/);
  });
  it("stores an image put into a part's slot under the report and records it, and records nothing for a reader", async () => {
    const { data: report } = await cast.editor.client.from("project_reports").insert({ project_id: cast.projectId, title: "사진 편집", data: {} }).select("id").single();
    const image = new Blob([png], { type: "image/png" });
    const edit = await saveReportImageEdit(cast.editor.client, cast.projectId, report!.id, "part-1", "0:3:1", image, 40, 30, "png");
    expect(edit.storagePath).toMatch(new RegExp(`^${cast.projectId}/rptimg_${report!.id}__0_3_1__[0-9a-f-]{36}\\.png$`));
    expect((await readReportData(cast.editor.client, report!.id))?.data).toEqual({ imageEdits: { "part-1": { "0:3:1": { storagePath: edit.storagePath, width: 40, height: 30, format: "png" } } } });
    expect((await cast.viewer.client.storage.from("drawings").download(edit.storagePath)).error).toBeNull();
    await expect(saveReportImageEdit(cast.viewer.client, cast.projectId, report!.id, "part-1", "0:4:1", image, 40, 30, "jpeg")).rejects.toBeTruthy();
    expect(Object.keys(((await readReportData(cast.editor.client, report!.id))?.data.imageEdits as Record<string, object>)["part-1"]!)).toEqual(["0:3:1"]);
  });
});

describe("report_period_snapshot", () => {
  it("counts submitted logs of the period, issues by priority and closing step, and overdue open RFIs", async () => {
    const { editor, owner, sheetId, projectId } = cast;
    const log = (log_date: string, workforce: number[]) =>
      editor.client.from("daily_logs").insert({ project_id: projectId, log_date, body: { workToday: "타".repeat(150), workforce: workforce.map((count) => ({ trade: "철근", count })) } }).select("id").single();
    const inside = await log("2026-03-03", [5, 7]);
    await log("2026-03-04", [100]);
    const outside = await log("2026-02-20", [9]);
    for (const id of [inside.data!.id, outside.data!.id]) await editor.client.from("daily_logs").update({ status: "submitted" }).eq("id", id);

    const issue = async (title: string, priority: string, due: string | null) => {
      const { data, error } = await owner.client.rpc("create_issue", { p_sheet: sheetId, p_page: 0, p_x: 1, p_y: 1, p_title: title, p_priority: priority, p_due: due });
      if (error) throw new Error(error.message);
      return data as { id: string; number: number };
    };
    for (const [title, priority, due] of [["낮음", "low", null], ["긴급 늦은", "urgent", "2026-05-01"], ["긴급 이른", "urgent", "2026-04-01"]] as const) await issue(title, priority, due);
    for (let i = 0; i < 4; i++) await issue(`보통 ${i}`, "normal", null);
    const closing = await issue("닫힘", "high", null);
    for (const status of ["inProgress", "ready", "closed"]) {
      const { error } = await owner.client.rpc("set_issue_status", { p_id: closing.id, p_status: status });
      if (error) throw new Error(error.message);
    }
    const rfi = await owner.client.rpc("create_rfi_v2", { p_project: projectId, p_subject: "철근 간격", p_due: "2026-01-10" });
    expect(rfi.error).toBeNull();

    // The snapshot counts by the day in its zone (Seoul by default), which is not UTC's after 15:00 UTC.
    const today = new Intl.DateTimeFormat("en-CA", { timeZone: "Asia/Seoul" }).format(new Date());
    const { data, error } = await editor.client.rpc("report_period_snapshot", { p_project: projectId, p_start: "2026-03-01", p_end: today, p_today: today });
    expect(error).toBeNull();
    expect(data.dailyLogs).toMatchObject({ count: 1, workforceTotal: 12, days: [{ date: "2026-03-03", workforce: 12, workToday: "타".repeat(120) }], evidence: [inside.data!.id] });
    expect(data.issues).toMatchObject({ newCount: 8, closedCount: 1, openCount: 7 });
    expect(data.issues.highlights.map((h: { title: string }) => h.title)).toEqual(["긴급 이른", "긴급 늦은", "보통 0", "보통 1", "보통 2"]);
    expect(data.issues.highlights).toHaveLength(5);
    expect(data.rfis).toMatchObject({ newCount: 1, answeredCount: 0, openCount: 1, overdue: [{ subject: "철근 간격", due: "2026-01-10" }] });
    const stranger = await cast.stranger.client.rpc("report_period_snapshot", { p_project: projectId, p_start: "2026-03-01", p_end: today, p_today: today });
    expect(stranger.data).toMatchObject({ dailyLogs: { count: 0 }, issues: { openCount: 0 } });
  });
});

describe("report service", () => {
  const code = (failure: unknown) => (failure instanceof ApiError ? failure.code : String(failure));

  it("creates a weekly report over the snapshot, lists it, and names each refusal", async () => {
    const { editor, viewer, projectId } = cast;
    const report = await createPeriodReport(editor.client, projectId, "  3월 2주 ", "2026-03-09", "2026-03-15");
    expect(report).toMatchObject({ title: "3월 2주", report_type: "weekly", status: "draft", data: { version: 1, dailyLogs: { count: 0 } } });
    expect((await listProjectReports(viewer.client, projectId)).map((r) => r.id)).toContain(report.id);
    expect(code(await saveReportSummary(editor.client, report.id, "가".repeat(8001)).catch((e) => e))).toBe("summaryTooLong");
    expect(code(await saveReportSummary(viewer.client, report.id, "요약").catch((e) => e))).toBe("summarySaveDenied");
    expect(code(await setProjectReportStatus(viewer.client, report.id, "in_review").catch((e) => e))).toBe("reportStatusDenied");
    expect(code(await deleteProjectReport(viewer.client, report.id).catch((e) => e))).toBe("reportDeleteDenied");
    await deleteProjectReport(editor.client, report.id);
  });

  it("lands two overlapping saves one after the other, drops a changed section's confirmation, and refuses a reader", async () => {
    const { editor, viewer, projectId } = cast;
    const filled = [{ title: "개요", text: "원문", confirmed: true, confirmedBy: editor.id, confirmedAt: "2026-03-01T00:00:00Z" }, { title: "공정", text: "그대로", confirmed: true }];
    const { data: made } = await editor.client.from("project_reports").insert({ project_id: projectId, report_type: "template", title: "T", data: { filled, notes: [] } }).select("id").single();
    const id = made!.id as string;
    const add = (note: string) => (data: Record<string, unknown>) => ({ ...data, notes: [...(data.notes as string[]), note] });
    await Promise.all([saveReportData(editor.client, id, add("a")), saveReportData(editor.client, id, add("b"))]);
    expect(((await readReportData(editor.client, id))!.data.notes as string[]).sort()).toEqual(["a", "b"]);

    const saved = await saveReportData(editor.client, id, (data) => ({
      ...data,
      filled: (data.filled as { title: string }[]).map((s) => (s.title === "개요" ? { ...s, text: "고친 글" } : s)),
    }));
    expect(saved.filled).toEqual([{ title: "개요", text: "고친 글", confirmed: false }, filled[1]]);
    expect(code(await saveReportData(viewer.client, id, add("c")).catch((e) => e))).toBe("templateReportEditDenied");
    expect(code(await saveReportData(editor.client, crypto.randomUUID(), add("c")).catch((e) => e))).toBe("templateReportSaveDenied");
  });
});

describe("final and template reports", () => {
  it("keeps restricted meetings and their quotes out of every snapshot, and gathers the project's whole record", async () => {
    const { editor, owner, projectId } = cast;
    const meeting = async (title: string, visibility: string) =>
      (await server.sql(
        `insert into public.meetings (project_id, title, held_at, body, visibility, created_by) values ('${projectId}', '${title}', '2026-03-05', '회의록', '${visibility}', '${owner.id}') returning id`,
      )).split("\n")[0]!;
    const shared = await meeting("공정 회의", "project");
    const restricted = await meeting("인사 회의", "restricted");
    for (const [m, title] of [[shared, "타설 일정 확정"], [restricted, "비공개 결정"]])
      await server.sql(`insert into public.meeting_proposals (meeting_id, project_id, kind, title, status) values ('${m}', '${projectId}', 'decision', '${title}', 'accepted')`);
    const ref = (m: string, quote: string) => JSON.stringify([{ kind: "meeting", meeting_id: m, quote }]);
    await server.sql(
      `insert into public.project_decisions (project_id, title, evidence_refs, idempotency_key) values
        ('${projectId}', '타설 일정', '${ref(shared, "3월 10일 타설")}', 'k1'), ('${projectId}', '비공개', '${ref(restricted, "비밀 발언")}', 'k2')`,
    );

    const week = await owner.client.rpc("report_period_snapshot", { p_project: projectId, p_start: "2026-03-01", p_end: "2026-03-08", p_today: "2026-03-08" });
    expect(week.data.meetings).toMatchObject({ count: 1, list: [{ title: "공정 회의", held_at: "2026-03-05" }], decisions: [{ title: "타설 일정 확정" }] });
    expect(week.data.meetings.evidence[0]).toBe(shared);
    expect(JSON.stringify(week.data)).not.toContain("인사 회의");

    await expect(createFinalReport(editor.client, projectId, "종합", { name: "P" }, [])).rejects.toThrow("최소 1개 장을 포함해야 합니다");
    const report = await createFinalReport(editor.client, projectId, " 종합 ", { name: "보고 현장", site: "서울" }, ["issues", "decisions"]);
    const data = report.data as Record<string, any>;
    expect(report).toMatchObject({ report_type: "final", title: "종합", period_end: report.period_end });
    expect(report.period_start! <= "2026-03-03").toBe(true);
    expect(data.sections).toEqual(["issues", "decisions"]);
    expect(data.project).toEqual({ name: "보고 현장", site: "서울" });
    expect(data.issues.all.length).toBeGreaterThan(0);
    expect(data.sheets.count).toBeGreaterThanOrEqual(0);
    const ledger = data.decisionsLedger.list as { title: string; sourceMeeting: string | null; sourceQuote: string | null }[];
    expect(ledger.map((d) => [d.title, d.sourceMeeting, d.sourceQuote])).toEqual([["타설 일정", "공정 회의", "3월 10일 타설"], ["비공개", null, null]]);
    expect(JSON.stringify(data)).not.toContain("비밀 발언");
  });

  it("fills a template report as a draft that is published only once its sections are confirmed", async () => {
    const { editor, owner, projectId } = cast;
    const { data: template } = await owner.client.rpc("create_template_version", {
      p_org: orgId, p_set: setId, p_name: "주간보고", p_kind: "weekly",
      p_sections: [
        { title: "머리말", kind: "fixed", order: 1, fixedText: "본 보고서는" }, { title: "이슈", kind: "auto", order: 2, binding: "issues.all" }, { title: "공사명", kind: "auto", order: 3, binding: "project.name" },
        { title: "손상현황표", kind: "auto", order: 4, binding: "exteriorSurvey.damageTable:crack_survey" }, { title: "조사 요약", kind: "auto", order: 5, binding: "inspections.summary" },
      ],
    });
    const entries = [{ no: "1", values: { member: "벽체", width_mm: 0.3, defect_type: "수직균열" } }, { no: "2", values: { member: "기둥" } }];
    await server.sql(`insert into public.inspection_logs (project_id, inspection_date, inspection_type, area, body)
      values ('${projectId}', '2026-03-04', '외관조사', '지상 1층 수직부재', '${JSON.stringify({ setKey: "crack_survey", entries })}')`);
    const report = await createTemplateReport(editor.client, {
      projectId, title: " 템플릿 보고 ", project: { name: "보고 현장" }, template: template as never, inputs: {}, labels: KO_DICTIONARY.report, periodStart: "2026-03-01", periodEnd: "2026-03-31",
    });
    const data = report.data as { templateName: string; filled: { title: string; text: string; origin: string; table?: { rows: string[][] } }[] };
    expect(report).toMatchObject({ report_type: "template", title: "템플릿 보고", period_start: "2026-03-01", period_end: "2026-03-31", template_id: (template as { id: string }).id });
    expect(data.filled.map((s) => [s.title, s.origin])).toEqual([["머리말", "fixed"], ["이슈", "auto"], ["공사명", "auto"], ["손상현황표", "auto"], ["조사 요약", "auto"]]);
    expect(data.filled[3]!.table!.rows.slice(0, 3).map((r) => r.slice(0, 3))).toEqual([["■ 지상 1층 수직부재"], ["1", "벽체", "0.3"], ["2", "기둥", "-"]]);
    expect(data.filled[4]).toMatchObject({ text: "조사 2건", table: { rows: [["crack_survey", "지상 1층 수직부재", "2"]] } });
    expect(data.filled[2]!.text).toBe("보고 현장");
    expect(data.filled[1]!.table!.rows.length).toBeGreaterThan(0);

    await expect(publishProjectReport(editor.client, report.id)).rejects.toThrow(/4개/);
    await saveReportData(editor.client, report.id, (d) => ({ ...d, filled: (d.filled as object[]).map((s) => ({ ...s, confirmed: true })) }));
    await publishProjectReport(editor.client, report.id);
    expect((await listProjectReports(editor.client, projectId)).find((r) => r.id === report.id)?.status).toBe("published");
  });
});

describe("the AI proxy's report endpoints", () => {
  const post = async (person: MarkupPerson, endpoint: string, body: unknown) => {
    const token = (await person.client.auth.getSession()).data.session!.access_token;
    const response = await fetch(`${server.webOrigin}/api/ax/${endpoint}`, {
      method: "POST",
      headers: { "content-type": "application/json", authorization: `Bearer ${token}` },
      body: JSON.stringify(body),
    });
    return { status: response.status, body: (await response.json()) as Record<string, any> };
  };

  it("drafts a report's summary from its snapshot and redrafts a section, for writers of unpublished reports only", async () => {
    const { editor, viewer, projectId } = cast;
    const weekly = await createPeriodReport(editor.client, projectId, "요약 대상", "2026-03-01", "2026-03-08");
    const summary = await post(editor, "report-summary", { reportId: weekly.id });
    expect(summary.status).toBe(200);
    expect(summary.body.summary).toMatch(/작업일보 \d+건/);
    const stored = await editor.client.from("project_reports").select("ai_summary").eq("id", weekly.id).single();
    expect(stored.data!.ai_summary).toBe(summary.body.summary);

    const filled = [{ title: "이슈", kind: "auto", text: "신규 1건", table: { head: ["번호", "제목"], rows: [["#1", "균열"], ["#2", "누수"]] }, confirmed: true }];
    const { data: made } = await editor.client.from("project_reports").insert({ project_id: projectId, report_type: "template", title: "T2", data: { filled } }).select("id, updated_at").single();
    const redraft = await post(editor, "report-summary", { reportId: made!.id, sectionTitle: "이슈", feedback: "짧게" });
    expect(redraft).toMatchObject({ status: 200, body: { text: "이슈: 2건\n#1 · 균열\n#2 · 누수" } });
    const after = (await readReportData(editor.client, made!.id as string))!;
    expect(after.data.filled).toEqual([{ ...filled[0], text: "이슈: 2건\n#1 · 균열\n#2 · 누수", confirmed: false, origin: "ai" }]);
    expect(after.revision).not.toBe(made!.updated_at);

    expect((await post(viewer, "report-summary", { reportId: weekly.id })).status).toBe(403);
    expect((await post(editor, "report-summary", { reportId: made!.id, sectionTitle: "없는 섹션" })).status).toBe(404);
    expect((await post(editor, "report-summary", { reportId: "nope" })).status).toBe(400);
  });

  it("analyses a set of three or more samples for its managers: shared paragraphs fixed, labelled ones bound", async () => {
    const { owner, editor } = cast;
    const set = await owner.client.from("report_template_sets").insert({ org_id: orgId, name: "분석 세트" }).select("id").single();
    const setId = set.data!.id as string;
    const add = (text: string) => owner.client.from("report_template_sources").insert({ set_id: setId, filename: "s.txt", format: "txt", content_text: text });
    await add("정기 보고서\n공사명 : 가 현장\n금주 특이사항 없음");
    await add("정기 보고서\n공사명 : 나 현장\n콘크리트 타설 완료");
    expect((await post(owner, "template-analyze", { setId })).status).toBe(422);
    await add("정기   보고서\n공사명 : 다 현장\n철근 반입");
    expect((await post(editor, "template-analyze", { setId })).status).toBe(403);
    const analysed = await post(owner, "template-analyze", { setId });
    expect(analysed.status).toBe(200);
    expect(analysed.body.sections.map((s: { title: string; kind: string; binding?: string }) => [s.title, s.kind, s.binding ?? null])).toEqual([
      ["정기 보고서", "fixed", null],
      ["공사명", "auto", "project.name"],
      ["금주 특이사항 없음", "input", null],
    ]);
    const row = await owner.client.from("report_template_sets").select("status, analysis").eq("id", setId).single();
    expect(row.data).toMatchObject({ status: "review", analysis: { diffStats: { total: 3, fixed: 1, changed: 2 } } });
  });
});

describe("scheduled drafts", () => {
  it("makes each enabled schedule's draft once on its day, as its creator, and nothing on other days", async () => {
    const { editor, projectId } = cast;
    for (const cadence of ["weekly", "monthly"])
      await editor.client.from("report_schedules").upsert({ project_id: projectId, cadence, enabled: true }, { onConflict: "project_id,cadence" });
    const drafts = async () =>
      (await editor.client.from("project_reports").select("report_type, title, period_start, period_end, created_by, status").eq("project_id", projectId).eq("data->>scheduled", "true").order("report_type")).data;
    // Tuesday the 3rd: neither a Monday nor the 1st.
    expect(await server.sql("select public.run_report_schedules('2026-03-03')")).toBe("0");
    // Monday the 1st of June: both.
    const runs = await Promise.all([1, 2].map(() => server.sql("select public.run_report_schedules('2026-06-01')")));
    expect(runs.map(Number).reduce((a, b) => a + b)).toBe(2);
    expect(await server.sql("select public.run_report_schedules('2026-06-01')")).toBe("0");
    expect(await drafts()).toEqual([
      { report_type: "monthly", title: "월간 공사 보고서 (2026-05)", period_start: "2026-05-01", period_end: "2026-05-31", created_by: editor.id, status: "draft" },
      { report_type: "weekly", title: "주간 공사 보고서 (2026-05-25 ~ 2026-05-31)", period_start: "2026-05-25", period_end: "2026-05-31", created_by: editor.id, status: "draft" },
    ]);
  });
});

describe("net map drawings", () => {
  it("finds a map's drawing page through its sheet row and stored file, and names why not for a stranger or a sheet without file", async () => {
    const { owner, editor, stranger, projectId } = cast;
    const sheetId = await createSheet(owner, projectId);
    const path = `${projectId}/${sheetId}__v1.pdf`;
    const pdf = await PDFDocument.create();
    pdf.addPage([595, 842]);
    // A version's file is written by the upload path, not by members directly.
    const service = createClient(server.apiUrl, server.serviceKey, { auth: { persistSession: false }, realtime: { transport: WebSocket as never } });
    expect((await service.storage.from("drawings").upload(path, await pdf.save(), { contentType: "application/pdf" })).error).toBeNull();
    // As the upload's scan leaves it.
    await server.sql(`set session_replication_role = replica; update public.sheets set storage_path = '${path}', scan_status = 'clean' where id = '${sheetId}'`);
    // The page count is read from the downloaded file, so the row, the file and the PDF engine all answered.
    expect(await drawingFromSheetRefDetailed(`${sheetId}#3`, editor.client)).toEqual({ drawing: null, reason: "page-out-of-range" });
    expect(await drawingFromSheetRefDetailed(`${sheetId}#0`, stranger.client)).toEqual({ drawing: null, reason: "sheet-missing" });
    expect(await drawingFromSheetRefDetailed(await createSheet(owner, projectId), editor.client)).toEqual({ drawing: null, reason: "no-file" });
    expect(await drawingFromSheetRefDetailed(`${sheetId}#0`, null)).toEqual({ drawing: null, reason: "download-failed" });
  });
});
