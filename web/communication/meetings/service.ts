// The meetings' backend calls: minutes, proposals and how each is accepted, action items.
// Backend errors are raised with their own message; authors and times are the server's.
import type { SupabaseClient } from "@supabase/supabase-js";
import { requireClient, supabase } from "../../core/backend/client";
import { settings } from "../../core/config";
import { createIssue } from "../../workflows/issues/service";
import { createRfi } from "../../workflows/rfis/service";
import { rowsOrThrow } from "../backend-call";
import { decisionKey, isoDueHint, joinParagraphs, meetingSourceLine, quoteLine, type TaskRow } from "./rules";

export interface Meeting {
  id: string;
  project_id: string;
  title: string;
  held_at: string;
  meeting_type: string | null;
  attendees: string | null;
  body: string;
  created_by: string | null;
  visibility: string;
  analysis_status: "pending" | "analyzed" | "failed";
  created_at: string;
}

export interface MeetingProposal {
  id: string;
  meeting_id: string;
  project_id: string;
  kind: "decision" | "issue" | "rfi" | "task";
  title: string;
  detail: string | null;
  source_quote: string | null;
  assignee_hint: string | null;
  due_hint: string | null;
  sheet_hint: string | null;
  duplicate_hint: { kind: string; id: string; title: string } | null;
  status: "proposed" | "accepted" | "dismissed";
  created_object_kind: string | null;
  created_at: string;
}

export interface MeetingTask extends TaskRow {
  project_id: string;
  meeting_id: string | null;
  detail: string | null;
  source_quote: string | null;
  created_by: string | null;
}

export interface NewMeeting {
  projectId: string;
  title: string;
  heldAt: string;
  meetingType?: string;
  attendees?: string;
  body: string;
  visibility?: "restricted";
  accessUserIds?: readonly string[];
}

const trimmedOrNull = (text: string | undefined) => (text?.trim() ? text.trim() : null);

async function signedInId(client: SupabaseClient): Promise<string> {
  const { data } = await client.auth.getUser();
  if (!data.user) throw new Error("로그인이 필요합니다");
  return data.user.id;
}

export async function listMeetings(projectId: string, client: SupabaseClient | null = supabase): Promise<Meeting[]> {
  if (!client) return [];
  return rowsOrThrow(
    await client.from("meetings").select("*").eq("project_id", projectId).order("held_at", { ascending: false }).order("created_at", { ascending: false }),
  );
}

export async function createMeeting(input: NewMeeting, client: SupabaseClient | null = supabase): Promise<Meeting> {
  const c = requireClient(client);
  const me = await signedInId(c);
  const meeting = rowsOrThrow<Meeting>(
    await c
      .from("meetings")
      .insert({
        project_id: input.projectId,
        title: input.title.trim(),
        held_at: input.heldAt,
        meeting_type: trimmedOrNull(input.meetingType),
        attendees: trimmedOrNull(input.attendees),
        body: input.body,
        created_by: me,
        ...(input.visibility === "restricted" ? { visibility: "restricted" } : {}),
      })
      .select()
      .single(),
  );
  const readers = (input.accessUserIds ?? []).filter((id) => id !== me);
  if (input.visibility === "restricted" && readers.length > 0) {
    const { error } = await c.from("meeting_access").insert(readers.map((user_id) => ({ meeting_id: meeting.id, user_id, added_by: me })));
    if (error) throw new Error(`회의는 저장됐지만 열람 지정에 실패했습니다: ${error.message}`);
  }
  return meeting;
}

export async function deleteMeeting(id: string, client: SupabaseClient | null = supabase): Promise<void> {
  const rows = rowsOrThrow<{ id: string }[]>(await requireClient(client).from("meetings").delete().eq("id", id).select("id"));
  if (rows.length === 0) throw new Error("회의를 삭제하지 못했습니다 — 권한이 없거나 이미 삭제되었습니다.");
}

export async function listMeetingProposals(meetingId: string, client: SupabaseClient | null = supabase): Promise<MeetingProposal[]> {
  if (!client) return [];
  return rowsOrThrow(await client.from("meeting_proposals").select("*").eq("meeting_id", meetingId).order("created_at"));
}

export async function resolveMeetingProposal(
  proposalId: string,
  action: "accept" | "dismiss",
  objectKind: string | null = null,
  objectId: string | null = null,
  client: SupabaseClient | null = supabase,
): Promise<void> {
  rowsOrThrow(
    await requireClient(client).rpc("resolve_meeting_proposal", { p_proposal: proposalId, p_action: action, p_object_kind: objectKind, p_object_id: objectId }),
  );
}

/** Links what was created to its proposal; a failed link leaves the object and says so. */
async function link(proposal: MeetingProposal, kind: string, id: string, failure: (message: string) => string, client: SupabaseClient | null) {
  try {
    await resolveMeetingProposal(proposal.id, "accept", kind, id, client);
  } catch (error) {
    throw new Error(failure(error instanceof Error ? error.message : String(error)));
  }
  return id;
}

export async function acceptProposalAsDecision(
  proposal: MeetingProposal,
  meeting: Pick<Meeting, "id" | "title" | "held_at">,
  client: SupabaseClient | null = supabase,
): Promise<string> {
  const c = requireClient(client);
  const id = rowsOrThrow<string>(
    await c.rpc("create_project_decision", {
      p_project_id: proposal.project_id,
      p_title: proposal.title,
      p_rationale: joinParagraphs(proposal.detail, quoteLine(proposal.source_quote)),
      p_evidence_refs: [{ kind: "meeting", meeting_id: meeting.id, meeting_title: meeting.title, held_at: meeting.held_at, quote: proposal.source_quote }],
      p_idempotency_key: decisionKey(meeting.id, proposal.title),
    }),
  );
  return link(
    proposal,
    "decision",
    id,
    (m) => `결정은 원장에 기록되었지만 제안 연결에 실패했습니다: ${m} — 새로고침 후 상태를 확인하세요. 같은 제목으로 다시 승인해도 결정은 중복 생성되지 않습니다.`,
    c,
  );
}

export async function acceptProposalAsTask(proposal: MeetingProposal, client: SupabaseClient | null = supabase): Promise<string> {
  const c = requireClient(client);
  const me = await signedInId(c);
  const task = rowsOrThrow<{ id: string }>(
    await c
      .from("meeting_tasks")
      .insert({
        project_id: proposal.project_id,
        meeting_id: proposal.meeting_id,
        title: proposal.title,
        detail: proposal.detail,
        source_quote: proposal.source_quote,
        assignee_hint: proposal.assignee_hint,
        due_date: isoDueHint(proposal.due_hint),
        created_by: me,
      })
      .select("id")
      .single(),
  );
  return link(
    proposal,
    "task",
    task.id,
    (m) => `실행항목은 등록되었지만 제안 연결에 실패했습니다: ${m} — 다시 승인을 누르면 실행항목이 중복 등록됩니다. 새로고침 후 상태를 확인하세요.`,
    c,
  );
}

// Temporary pin: the proposal names no place on the drawing.
const PROVISIONAL_PIN_NOTE = "⚠ 핀 위치는 임시(페이지 원점)입니다 — 도면에서 실제 위치를 확인·기록하세요.";

export async function acceptProposalAsIssue(
  proposal: MeetingProposal,
  meeting: Pick<Meeting, "title" | "held_at">,
  sheetId: string,
  page: number,
  client: SupabaseClient | null = supabase,
): Promise<string> {
  const issue = await createIssue(requireClient(client), {
    sheetId, page, x: 0, y: 0, title: proposal.title, priority: "normal", assignee: null, due: isoDueHint(proposal.due_hint),
    description: joinParagraphs(proposal.detail, quoteLine(proposal.source_quote), meetingSourceLine(meeting.title, meeting.held_at), PROVISIONAL_PIN_NOTE),
  });
  return link(
    proposal,
    "issue",
    issue.id,
    (m) => `검측 이슈(#${issue.number})는 생성되었지만 제안 연결에 실패했습니다: ${m} — 다시 승인을 누르면 이슈가 중복 생성됩니다. 새로고침 후 상태를 확인하세요.`,
    client,
  );
}

export async function acceptProposalAsRfi(
  proposal: MeetingProposal,
  meeting: Pick<Meeting, "title" | "held_at">,
  client: SupabaseClient | null = supabase,
): Promise<string> {
  const rfi = await createRfi(requireClient(client), {
    projectId: proposal.project_id, subject: proposal.title, due: isoDueHint(proposal.due_hint),
    question: joinParagraphs(proposal.detail, quoteLine(proposal.source_quote), meetingSourceLine(meeting.title, meeting.held_at)),
  });
  return link(
    proposal,
    "rfi",
    rfi.id,
    (m) => `RFI(#${rfi.number})는 생성되었지만 제안 연결에 실패했습니다: ${m} — 다시 승인을 누르면 RFI가 중복 생성됩니다. 새로고침 후 상태를 확인하세요.`,
    client,
  );
}

export interface ExtractAnswer {
  count: number;
  truncated: boolean;
}

async function markFailed(client: SupabaseClient, meetingId: string) {
  await Promise.resolve(client.from("meetings").update({ analysis_status: "failed" }).eq("id", meetingId)).catch(() => undefined);
}

/** Asks the AI proxy to read the minutes; it writes the proposals and the meeting's status. */
export async function extractMeetingProposals(
  meetingId: string,
  client: SupabaseClient | null = supabase,
  send: typeof globalThis.fetch = (url, init) => globalThis.fetch(url, init),
): Promise<ExtractAnswer> {
  const c = requireClient(client);
  const { data } = await c.auth.getSession();
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  if (data.session?.access_token) headers.Authorization = `Bearer ${data.session.access_token}`;
  let response: Response;
  try {
    response = await send(`${settings.webOrigin}/api/ax/meeting-extract`, { method: "POST", headers, body: JSON.stringify({ meetingId }) });
  } catch {
    await markFailed(c, meetingId);
    throw new Error("AI 프록시에 연결할 수 없습니다. 네트워크를 확인하고 다시 시도해 주세요.");
  }
  const answer = (await response.json().catch(() => ({}))) as { count?: unknown; truncated?: unknown; error?: unknown };
  if (!response.ok) {
    await markFailed(c, meetingId);
    throw new Error(typeof answer.error === "string" && answer.error ? answer.error : `AI 분석에 실패했습니다 (${response.status})`);
  }
  return { count: typeof answer.count === "number" ? answer.count : 0, truncated: answer.truncated === true };
}

export async function listMeetingTasks(projectId: string, client: SupabaseClient | null = supabase): Promise<MeetingTask[]> {
  if (!client) return [];
  return rowsOrThrow(
    await client
      .from("meeting_tasks")
      .select("*")
      .eq("project_id", projectId)
      .order("status", { ascending: false })
      .order("due_date", { ascending: true, nullsFirst: false })
      .order("created_at", { ascending: true }),
  );
}

export async function setMeetingTaskStatus(id: string, status: "open" | "done", client: SupabaseClient | null = supabase): Promise<void> {
  const rows = rowsOrThrow<{ id: string }[]>(await requireClient(client).from("meeting_tasks").update({ status }).eq("id", id).select("id"));
  if (rows.length === 0) throw new Error("실행항목을 갱신하지 못했습니다 — 권한이 없거나 삭제되었습니다.");
}
