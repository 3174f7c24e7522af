// Meetings on the server: who reads a restricted meeting, what a client may set, how an
// analysis replaces proposals, how a proposal is accepted, the decision ledger and the
// project timeline.
import type { SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startServer, type TestServer } from "./harness";
import { castOfRoles, type MarkupPerson } from "./markups-fixture";
import { queryProjectTimeline } from "../../web/communication/inbox/service";
import {
  acceptProposalAsDecision, acceptProposalAsIssue, extractMeetingProposals, acceptProposalAsRfi, acceptProposalAsTask, createMeeting as createMeetingBy, deleteMeeting, listMeetingProposals, listMeetingTasks, setMeetingTaskStatus,
} from "../../web/communication/meetings/service";

let server: TestServer;
let owner: MarkupPerson;
let editor: MarkupPerson;
let reviewer: MarkupPerson;
let viewer: MarkupPerson;
let stranger: MarkupPerson;
let projectId: string;
let otherProjectId: string;
let cast: Awaited<ReturnType<typeof castOfRoles>>;

beforeAll(async () => {
  server = await startServer();
  cast = await castOfRoles(server);
  ({ owner, editor, reviewer, viewer, stranger, projectId, otherProjectId } = cast);
}, 60_000);
afterAll(async () => server?.stop());

interface Meeting {
  id: string;
  created_by: string;
  analysis_status: string;
  visibility: string;
}

async function createMeeting(client: SupabaseClient, fields: Record<string, unknown> = {}): Promise<Meeting> {
  const { data, error } = await client
    .from("meetings")
    .insert({ project_id: projectId, title: " 공정회의 ", held_at: "2026-12-16", body: "슬래브 타설 12/20 확정", ...fields })
    .select()
    .single();
  if (error) throw new Error(error.message);
  return data as Meeting;
}

const rpc = async (client: SupabaseClient, name: string, args: Record<string, unknown>) => {
  const { data, error } = await client.rpc(name, args);
  return { data, error: error?.message ?? null };
};
const visibleIds = async (client: SupabaseClient) => ((await client.from("meetings").select("id")).data ?? []).map((r) => r.id as string);

describe("meetings", () => {
  it("a restricted meeting is read by its author, the owner and members granted access", async () => {
    const meeting = await createMeeting(editor.client, { visibility: "restricted" });
    expect(meeting).toMatchObject({ created_by: editor.id, analysis_status: "pending", visibility: "restricted" });
    expect((await editor.client.from("meeting_access").insert({ meeting_id: meeting.id, user_id: reviewer.id })).error).toBeNull();
    const seen = await Promise.all([owner, editor, reviewer, viewer, stranger].map(async (p) => (await visibleIds(p.client)).includes(meeting.id)));
    expect(seen).toEqual([true, true, true, false, false]);
  });

  it.each([
    ["a viewer's meeting", async () => (await viewer.client.from("meetings").insert({ project_id: projectId, title: "x", held_at: "2026-12-16", body: "x" })).error],
    ["access for a stranger", async () => {
      const meeting = await createMeeting(editor.client, { visibility: "restricted" });
      return (await editor.client.from("meeting_access").insert({ meeting_id: meeting.id, user_id: stranger.id })).error;
    }],
    ["access granted by someone other than the author", async () => {
      const meeting = await createMeeting(editor.client, { visibility: "restricted" });
      return (await owner.client.from("meeting_access").insert({ meeting_id: meeting.id, user_id: viewer.id })).error;
    }],
    ["minutes over 200,000 characters", async () => (await editor.client.from("meetings").insert({ project_id: projectId, title: "x", held_at: "2026-12-16", body: "가".repeat(200_001) })).error],
    ["'analyzed' on a new meeting", async () => (await editor.client.from("meetings").insert({ project_id: projectId, title: "x", held_at: "2026-12-16", body: "x", analysis_status: "analyzed" })).error],
    ["'analyzed' from a client", async () => {
      const meeting = await createMeeting(editor.client);
      return (await editor.client.from("meetings").update({ analysis_status: "analyzed" }).eq("id", meeting.id)).error;
    }],
  ])("refuses %s", async (_name, attempt) => {
    expect(await attempt()).not.toBeNull();
  });

  it("a client may mark an analysis failed; only the creator or the owner deletes", async () => {
    const meeting = await createMeeting(editor.client);
    const failed = await editor.client.from("meetings").update({ analysis_status: "failed" }).eq("id", meeting.id).select("analysis_status");
    expect(failed.data).toEqual([{ analysis_status: "failed" }]);
    const other = await createMeeting(owner.client);
    await editor.client.from("meetings").delete().eq("id", other.id);
    expect(await visibleIds(editor.client)).toContain(other.id);
    await owner.client.from("meetings").delete().eq("id", meeting.id);
    const ids = await visibleIds(owner.client);
    expect(ids).not.toContain(meeting.id);
  });
});

describe("proposals", () => {
  const proposal = (kind: string, title: string, extra: Record<string, unknown> = {}) => ({ kind, title, source_quote: title, ...extra });

  it("an analysis proposes at most 200 items", async () => {
    const meeting = await createMeeting(editor.client);
    const many = Array.from({ length: 201 }, (_, i) => proposal("task", `항목 ${i}`));
    expect((await rpc(editor.client, "replace_meeting_proposals", { p_meeting: meeting.id, p_proposals: many })).error)
      .toBe("a meeting takes at most 200 proposals in 1048576 bytes");
    expect((await rpc(editor.client, "replace_meeting_proposals", { p_meeting: meeting.id, p_proposals: many.slice(1) })).data).toBe(200);
  });

  it("an analysis replaces the open proposals, keeps the resolved ones and marks the meeting analysed", async () => {
    const meeting = await createMeeting(editor.client);
    const first = await rpc(editor.client, "replace_meeting_proposals", {
      p_meeting: meeting.id,
      p_proposals: [proposal("decision", "타설 확정", { due_hint: "12월 20일" }), proposal("task", "거푸집 점검", { due_hint: "2026-12-19" })],
    });
    expect(first).toEqual({ data: 2, error: null });
    const listed = (await editor.client.from("meeting_proposals").select("id,title,due_hint,status").eq("meeting_id", meeting.id).order("created_at")).data!;
    expect(listed.map((p) => p.due_hint)).toEqual([null, "2026-12-19"]);
    expect((await rpc(editor.client, "resolve_meeting_proposal", { p_proposal: listed[1]!.id, p_action: "dismiss" })).error).toBeNull();
    await rpc(editor.client, "replace_meeting_proposals", { p_meeting: meeting.id, p_proposals: [proposal("rfi", "배근 간격 확인")] });
    const after = (await editor.client.from("meeting_proposals").select("title,status").eq("meeting_id", meeting.id).order("title")).data;
    expect(after).toEqual([{ title: "거푸집 점검", status: "dismissed" }, { title: "배근 간격 확인", status: "proposed" }]);
    expect((await editor.client.from("meetings").select("analysis_status").eq("id", meeting.id).single()).data).toEqual({ analysis_status: "analyzed" });
  });

  it("a proposal accepted as a decision links it once; a repeated decision answers the first id", async () => {
    const meeting = await createMeeting(editor.client);
    await rpc(editor.client, "replace_meeting_proposals", { p_meeting: meeting.id, p_proposals: [proposal("decision", "타설 확정")] });
    const { data: rows } = await editor.client.from("meeting_proposals").select("id").eq("meeting_id", meeting.id);
    const decide = (client: SupabaseClient, project = projectId) =>
      rpc(client, "create_project_decision", {
        p_project_id: project, p_title: "타설 확정", p_rationale: "", p_evidence_refs: [{ kind: "meeting", meeting_id: meeting.id }],
        p_idempotency_key: `meeting-decision:${meeting.id}:타설 확정`,
      });
    const first = await decide(editor.client);
    expect(first.error).toBeNull();
    expect((await decide(owner.client)).data).toBe(first.data);
    const events = await server.sql(`select count(*) from public.project_events where verb = 'decision.recorded' and subject_id = '${first.data}'`);
    expect(events.trim()).toBe("1");

    const foreign = await decide(stranger.client, otherProjectId);
    const accept = (objectId: unknown) =>
      rpc(editor.client, "resolve_meeting_proposal", { p_proposal: rows![0]!.id, p_action: "accept", p_object_kind: "decision", p_object_id: objectId });
    expect((await accept(foreign.data)).error).not.toBeNull();
    expect((await accept(first.data)).error).toBeNull();
    expect((await accept(first.data)).error).not.toBeNull();
  });

  it.each([
    ["a viewer replacing proposals", () => viewer],
    ["a stranger replacing proposals", () => stranger],
  ])("refuses %s", async (_name, who) => {
    const meeting = await createMeeting(editor.client);
    expect((await rpc(who().client, "replace_meeting_proposals", { p_meeting: meeting.id, p_proposals: [proposal("task", "x")] })).error).not.toBeNull();
  });

  it("hides a restricted meeting's proposals and refuses its analysis to members without access", async () => {
    const meeting = await createMeeting(owner.client, { visibility: "restricted" });
    await rpc(owner.client, "replace_meeting_proposals", { p_meeting: meeting.id, p_proposals: [proposal("task", "비공개 항목")] });
    expect((await editor.client.from("meeting_proposals").select("id").eq("meeting_id", meeting.id)).data).toEqual([]);
    expect((await rpc(editor.client, "replace_meeting_proposals", { p_meeting: meeting.id, p_proposals: [] })).error).not.toBeNull();
  });
});

describe("action items", () => {
  it("take their meeting's project and change only their status", async () => {
    const meeting = await createMeeting(editor.client);
    const { data: task, error } = await editor.client
      .from("meeting_tasks")
      .insert({ project_id: otherProjectId, meeting_id: meeting.id, title: "거푸집 점검", due_date: "2026-12-19" })
      .select()
      .single();
    expect(error).toBeNull();
    expect(task).toMatchObject({ project_id: projectId, created_by: editor.id, status: "open" });
    expect((await editor.client.from("meeting_tasks").update({ status: "done" }).eq("id", task!.id).select("status")).data).toEqual([{ status: "done" }]);
    expect((await editor.client.from("meeting_tasks").update({ title: "변경" }).eq("id", task!.id)).error).not.toBeNull();
    expect((await viewer.client.from("meeting_tasks").update({ status: "open" }).eq("id", task!.id).select("id")).data).toEqual([]);
  });
});

describe("timeline", () => {
  it("pages a member through the ledger newest first and shows anyone else nothing", async () => {
    const page = async (before?: { occurred_at: string; event_id: string }) =>
      (await rpc(viewer.client, "query_project_timeline", {
        p_project_id: projectId, p_limit: 1, p_before_occurred_at: before?.occurred_at ?? null, p_before_event_id: before?.event_id ?? null,
      })).data as { occurred_at: string; event_id: string }[];
    const [newest] = await page();
    const [next] = await page(newest);
    expect(newest).toBeDefined();
    expect(next === undefined || Date.parse(next.occurred_at) <= Date.parse(newest!.occurred_at)).toBe(true);
    expect(next?.event_id).not.toBe(newest!.event_id);
    expect((await rpc(stranger.client, "query_project_timeline", { p_project_id: projectId })).data).toEqual([]);
    expect((await queryProjectTimeline(projectId, { limit: 1 }, viewer.client)).map((e) => e.event_id)).toEqual([newest!.event_id]);
    expect(await queryProjectTimeline(projectId, {}, stranger.client)).toEqual([]);
  });
});

describe("the meetings service", () => {
  it("creates a private meeting with its readers, and accepts a decision and a task through it", async () => {
    const meeting = await createMeetingBy(
      { projectId, title: " 주간회의 ", heldAt: "2026-12-17", body: "배근 검측 김 과장 12월 말까지", visibility: "restricted", accessUserIds: [editor.id, reviewer.id] },
      editor.client,
    );
    expect(meeting).toMatchObject({ title: "주간회의", visibility: "restricted", created_by: editor.id });
    expect((await editor.client.from("meeting_access").select("user_id").eq("meeting_id", meeting.id)).data).toEqual([{ user_id: reviewer.id }]);

    await rpc(editor.client, "replace_meeting_proposals", {
      p_meeting: meeting.id,
      p_proposals: [{ kind: "decision", title: "검측 일정 확정" }, { kind: "task", title: "배근 검측", assignee_hint: "김 과장" }],
    });
    const [decision, item] = await listMeetingProposals(meeting.id, editor.client);
    const decisionId = await acceptProposalAsDecision(decision!, meeting, editor.client);
    expect((await acceptProposalAsDecision(decision!, meeting, editor.client).catch((e: Error) => e.message))).toMatch(/^결정은 원장에 기록되었지만/);
    const taskId = await acceptProposalAsTask({ ...item!, due_hint: "12월 말" }, editor.client);
    const task = (await listMeetingTasks(projectId, editor.client)).find((t) => t.id === taskId);
    expect(task).toMatchObject({ due_date: null, assignee_hint: "김 과장", created_by: editor.id });
    expect((await listMeetingProposals(meeting.id, reviewer.client)).map((p) => p.status)).toEqual(["accepted", "accepted"]);
    expect(decisionId).toBeTruthy();
    await expect(setMeetingTaskStatus(taskId, "done", viewer.client)).rejects.toThrow("실행항목을 갱신하지 못했습니다");
  });

  it("takes the author columns a client sends from the caller, and reports a delete that removed nothing", async () => {
    const meeting = await createMeeting(editor.client, { created_by: owner.id, visibility: "restricted" });
    expect(meeting.created_by).toBe(editor.id);
    const access = await editor.client.from("meeting_access").insert({ meeting_id: meeting.id, user_id: reviewer.id, added_by: owner.id }).select("added_by").single();
    expect(access).toMatchObject({ error: null, data: { added_by: editor.id } });
    const task = await editor.client.from("meeting_tasks").insert({ meeting_id: meeting.id, title: "t", created_by: owner.id }).select("created_by").single();
    expect(task).toMatchObject({ error: null, data: { created_by: editor.id } });

    await expect(deleteMeeting(meeting.id, reviewer.client)).rejects.toThrow("회의를 삭제하지 못했습니다");
    await deleteMeeting(meeting.id, editor.client);
    await expect(deleteMeeting(meeting.id, editor.client)).rejects.toThrow("회의를 삭제하지 못했습니다");
  });

  it("accepts an issue on the chosen sheet and an RFI, each carrying the quote and the meeting", async () => {
    const { sheetId } = cast;
    const meeting = await createMeetingBy({ projectId, title: "공정회의", heldAt: "2026-12-17", body: "A-101 누수 확인, 설계 질의" }, editor.client);
    await rpc(editor.client, "replace_meeting_proposals", {
      p_meeting: meeting.id,
      p_proposals: [
        { kind: "issue", title: "누수 확인", source_quote: "A-101 누수 확인", due_hint: "2026-12-20", sheet_hint: "A-101" },
        { kind: "rfi", title: "방수 상세", detail: "방수층 두께?", source_quote: "설계 질의" },
      ],
    });
    const [issueProposal, rfiProposal] = await listMeetingProposals(meeting.id, editor.client);
    const issueId = await acceptProposalAsIssue(issueProposal!, meeting, sheetId, 0, editor.client);
    const rfiId = await acceptProposalAsRfi(rfiProposal!, meeting, editor.client);
    const { data: issue } = await editor.client.from("issues").select("sheet_id, due_date, description, priority").eq("id", issueId).single();
    expect(issue).toMatchObject({ sheet_id: sheetId, due_date: "2026-12-20", priority: "normal" });
    expect(issue!.description).toContain('회의록 발췌: "A-101 누수 확인"\n\n출처 회의: 공정회의 (2026-12-17)\n\n⚠ 핀 위치는 임시');
    const { data: rfi } = await editor.client.from("rfis").select("subject, question").eq("id", rfiId).single();
    expect(rfi).toEqual({ subject: "방수 상세", question: '방수층 두께?\n\n회의록 발췌: "설계 질의"\n\n출처 회의: 공정회의 (2026-12-17)' });
    expect((await listMeetingProposals(meeting.id, viewer.client)).map((p) => p.created_object_kind)).toEqual(["issue", "rfi"]);
  });

  it("has the AI proxy read the minutes as the caller: writers only, a restricted meeting only for its readers", async () => {
    const proxy = (client: SupabaseClient, meetingId: string) =>
      extractMeetingProposals(meetingId, client, (url, init) => fetch(String(url).replace(/^https?:\/\/[^/]+/, server.webOrigin), init));
    const body = "1. 거푸집 해체는 12월 24일로 확정함.\n- S-201 기둥 균열 확인, 박 소장 12/26까지 보수\n- 자재 반입 계획 1월 8일까지 제출 바람";
    const meeting = await createMeetingBy({ projectId, title: "현장회의", heldAt: "2026-12-17", body }, editor.client);
    expect(await proxy(editor.client, meeting.id)).toEqual({ count: 3, truncated: false });
    const found = await listMeetingProposals(meeting.id, viewer.client);
    expect(found.map((p) => [p.kind, p.due_hint, p.sheet_hint, p.assignee_hint])).toEqual([
      ["decision", "2026-12-24", null, null], ["issue", "2026-12-26", "S-201", "박 소장"], ["task", "2027-01-08", null, null],
    ]);
    expect((await viewer.client.from("meetings").select("analysis_status").eq("id", meeting.id).single()).data).toEqual({ analysis_status: "analyzed" });

    const refusal = (work: Promise<unknown>) => work.then(() => "ok", (error: Error) => error.message);
    expect(await refusal(proxy(viewer.client, meeting.id))).toContain("권한이 없습니다");
    const restricted = await createMeetingBy({ projectId, title: "비공개", heldAt: "2026-12-17", body, visibility: "restricted" }, owner.client);
    expect(await refusal(proxy(editor.client, restricted.id))).toBe("회의를 찾을 수 없습니다.");
    expect(await refusal(proxy(stranger.client, meeting.id))).toBe("회의를 찾을 수 없습니다.");
    expect((await owner.client.from("meeting_proposals").select("id").eq("meeting_id", restricted.id)).data).toEqual([]);
  });
});
