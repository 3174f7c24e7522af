// RFIs, submittals and change orders on the server: who may call which procedure, the
// answer and approval rules, the numbers and rounds the server owns, and the conversion
// of an answered RFI into one issue.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createChangeOrder, listChangeOrderLinks } from "../../web/workflows/changeOrders/service";
import { RECORD_WRITE_REFUSED } from "../../web/workflows/records/records";
import { createIssueFromRfi, createRfi, deleteRfi, updateRfi, uploadRfiAttachment } from "../../web/workflows/rfis/service";
import { currentRoundReviews, listSubmittalReviews } from "../../web/workflows/submittals/service";
import { startServer, type TestServer } from "./harness";
import { castOfRoles, rect, type MarkupPerson } from "./markups-fixture";

let server: TestServer;
let owner: MarkupPerson;
let editor: MarkupPerson;
let reviewer: MarkupPerson;
let viewer: MarkupPerson;
let stranger: MarkupPerson;
let projectId: string;
let otherProjectId: string;
let sheetId: string;
let otherSheetId: string;

beforeAll(async () => {
  server = await startServer();
  ({ owner, editor, reviewer, viewer, stranger, projectId, otherProjectId, sheetId, otherSheetId } = await castOfRoles(server));
}, 60_000);
afterAll(async () => server?.stop());

interface Row {
  id: string;
  number: number;
  status: string;
}

async function rpc<T = Row>(person: MarkupPerson, name: string, args: Record<string, unknown>): Promise<T> {
  const { data, error } = await person.client.rpc(name, args);
  if (error) throw new Error(error.message);
  return data as T;
}

const newRfi = (person = editor, pinned = true) =>
  createRfi(person.client, {
    projectId,
    subject: "기초 철근 간격",
    question: "D13 @200 맞습니까?",
    ...(pinned ? { sheetId, page: 0, x: 12, y: 34 } : {}),
  });
const newSubmittal = (person = editor) => rpc(person, "create_submittal", { p_project: projectId, p_title: "철골 제작도" });
const newChangeOrder = (person = editor) =>
  rpc<{ id: string }>(person, "create_change_order", { p_project: projectId, p_title: "슬래브 두께 변경" });

async function refusal(run: () => Promise<unknown>): Promise<string> {
  try {
    await run();
  } catch (error) {
    return (error as Error).message;
  }
  return "(accepted)";
}

describe("refusals by role", () => {
  const denied = /권한이 없습니다|not found/;
  type Case = [string, MarkupPerson | (() => MarkupPerson), () => Promise<unknown>];
  const cases: (() => Case)[] = [
    () => ["a viewer creates an RFI", viewer, () => newRfi(viewer)],
    () => ["a stranger creates an RFI in the project", stranger, () => newRfi(stranger)],
    () => ["a reviewer moves an RFI", reviewer, async () =>
      rpc(reviewer, "set_rfi_status", { p_id: (await newRfi()).id, p_status: "inReview", p_expected: "open" })],
    () => ["a viewer answers an RFI", viewer, async () => rpc(viewer, "answer_rfi", { p_id: (await newRfi()).id, p_answer: "예" })],
    () => ["a reviewer hands the ball", reviewer, async () =>
      rpc(reviewer, "set_rfi_ball", { p_id: (await newRfi()).id, p_ball: reviewer.id })],
    () => ["a reviewer converts an answered RFI", reviewer, async () => {
      const rfi = await newRfi();
      await rpc(reviewer, "answer_rfi", { p_id: rfi.id, p_answer: "예" });
      return createIssueFromRfi(reviewer.client, { rfi: rfi.id, title: "x", desc: null, priority: "normal" });
    }],
    () => ["a viewer creates a submittal", viewer, () => newSubmittal(viewer)],
    () => ["a reviewer compiles a submittal", reviewer, async () => {
      const item = await newSubmittal();
      await rpc(editor, "set_submittal_status", { p_id: item.id, p_status: "inReview", p_expected: "open" });
      return rpc(reviewer, "compile_submittal", { p_id: item.id, p_disposition: "approved" });
    }],
    () => ["a reviewer assigns a reviewer", reviewer, async () =>
      rpc(reviewer, "add_submittal_reviewer", { p_item: (await newSubmittal()).id, p_reviewer: reviewer.id, p_sequence: 0 })],
    () => ["a reviewer creates a change order", reviewer, () => newChangeOrder(reviewer)],
    () => ["a reviewer approves a change order", reviewer, async () => {
      const order = await newChangeOrder();
      await rpc(editor, "set_change_order_status", { p_co_id: order.id, p_status: "open", p_expected: "draft" });
      return rpc(reviewer, "approve_change_order", { p_co_id: order.id, p_approval_notes: null });
    }],
    () => ["a stranger links into a change order", stranger, async () =>
      rpc(stranger, "add_change_order_link", { p_co_id: (await newChangeOrder()).id, p_linked_type: "issue", p_linked_id: "x" })],
  ];
  it.each(cases.map((make) => [make()[0], make] as const))("%s", async (_name, make) => {
    const [, , run] = make();
    expect(await refusal(run)).toMatch(denied);
  });

  it("direct writes reach only the granted columns, and a refused write is reported", async () => {
    const rfi = await newRfi();
    const status = await editor.client.from("rfis").update({ status: "closed" }).eq("id", rfi.id).select("id");
    expect(status.error?.message).toMatch(/permission denied/);
    const answer = await editor.client.from("rfis").update({ answer: "forged" }).eq("id", rfi.id).select("id");
    expect(answer.error?.message).toMatch(/permission denied/);
    // A viewer is neither creator nor ball holder: the row is not changed, and that is said.
    expect(await refusal(() => updateRfi(viewer.client, rfi.id, { subject: "새 제목" }))).toBe(RECORD_WRITE_REFUSED);
    expect(await refusal(() => deleteRfi(editor.client, rfi.id))).toBe(RECORD_WRITE_REFUSED);
    await updateRfi(editor.client, rfi.id, { subject: "새 제목", due_date: "2027-01-05" });
    const activity = await owner.client.from("rfi_activity").select("kind, to_val").eq("rfi_id", rfi.id).order("created_at");
    expect(activity.data).toEqual([{ kind: "created", to_val: null }, { kind: "due", to_val: "2027-01-05" }]);
    const changeOrder = await editor.client.from("change_orders").insert({ project_id: projectId, title: "x", number: 99 });
    expect(changeOrder.error?.message).toMatch(/permission denied/);
  });

  it("comments and attachments take the parent's project and the caller", async () => {
    const rfi = await newRfi();
    const forged = await reviewer.client.from("rfi_comments").insert({ rfi_id: rfi.id, author: owner.id, body: "x" });
    expect(forged.error?.message).toMatch(/permission denied/);
    const { data } = await reviewer.client.from("rfi_comments").insert({ rfi_id: rfi.id, body: "확인" }).select("author, project_id").single();
    expect(data).toEqual({ author: reviewer.id, project_id: projectId });
    const foreign = await reviewer.client.from("rfi_attachments")
      .insert({ rfi_id: rfi.id, storage_path: `${otherProjectId}/rfi_${rfi.id}__${crypto.randomUUID()}.pdf` });
    expect(foreign.error?.message).toMatch(/attachment paths must lie under/);
    const file = new File([new TextEncoder().encode("%PDF-1.4")], "상세도.pdf", { type: "application/pdf" });
    const attached = await uploadRfiAttachment(reviewer.client, projectId, rfi.id, file);
    expect(attached.uploaded_by).toBe(reviewer.id);
    expect(await refusal(() => uploadRfiAttachment(viewer.client, projectId, rfi.id, file))).toMatch(/row-level security/);
    const read = await stranger.client.storage.from("drawings").download(attached.storage_path);
    expect(read.error).not.toBeNull();
  });
});

describe("RFIs", () => {
  it("numbers per project, pins at the sheet's chain, refuses a sheet of another project", async () => {
    const first = await newRfi();
    const second = await newRfi();
    expect(second.number).toBe(first.number + 1);
    expect(first).toMatchObject({ status: "open", chain_id: sheetId, sheet_id: sheetId, page_index: 0, pin_x: 12 });
    expect(await refusal(() =>
      createRfi(editor.client, { projectId, subject: "x", question: "", sheetId: otherSheetId, page: 0, x: 0, y: 0 }),
    )).toMatch(/not a drawing of this project/);
  });

  it("answers only from open or in review, with the text the client parses", async () => {
    const rfi = await newRfi();
    expect(await refusal(() => rpc(editor, "set_rfi_status", { p_id: rfi.id, p_status: "answered", p_expected: "open" })))
      .toBe("허용되지 않은 상태 전이입니다 (open → answered)");
    await rpc(editor, "set_rfi_status", { p_id: rfi.id, p_status: "inReview", p_expected: "open" });
    const answered = await rpc<{ status: string; answered_by: string; answer: string }>(
      reviewer, "answer_rfi", { p_id: rfi.id, p_answer: "  D13 @150으로 변경  " });
    expect(answered).toMatchObject({ status: "answered", answered_by: reviewer.id, answer: "D13 @150으로 변경" });
    expect(await refusal(() => rpc(editor, "answer_rfi", { p_id: rfi.id, p_answer: "again" })))
      .toMatch(/상태에서만 회신할 수 있습니다 \(현재 answered\)$/);
    expect(await refusal(() => rpc(editor, "set_rfi_status", { p_id: rfi.id, p_status: "closed", p_expected: "open" })))
      .toMatch(/^conflict/);
  });

  it("the ball goes to a member or nobody", async () => {
    const rfi = await newRfi();
    expect(await refusal(() => rpc(editor, "set_rfi_ball", { p_id: rfi.id, p_ball: stranger.id }))).toMatch(/not an active member/);
    const held = await rpc<{ ball_in_court: string }>(editor, "set_rfi_ball", { p_id: rfi.id, p_ball: viewer.id });
    expect(held.ball_in_court).toBe(viewer.id);
    // The ball holder may now edit the question.
    await updateRfi(viewer.client, rfi.id, { question: "수정된 질문" });
  });

  it("converts an answered, pinned RFI into one issue at its pin, also when two calls race", async () => {
    const rfi = await newRfi();
    expect(await refusal(() => createIssueFromRfi(editor.client, { rfi: rfi.id, title: "t", desc: null, priority: "high" })))
      .toMatch(/회신이 등록된 RFI만/);
    await rpc(editor, "answer_rfi", { p_id: rfi.id, p_answer: "보강" });
    const [a, b] = await Promise.all([
      createIssueFromRfi(editor.client, { rfi: rfi.id, title: rfi.subject, desc: "보강", priority: "high" }),
      createIssueFromRfi(owner.client, { rfi: rfi.id, title: rfi.subject, desc: "보강", priority: "high" }),
    ]);
    expect(a).toEqual(b);
    const { data } = await editor.client.from("issues").select("source_rfi_id, sheet_id, page_index, pin_x, pin_y, priority")
      .eq("source_rfi_id", rfi.id);
    expect(data).toEqual([{ source_rfi_id: rfi.id, sheet_id: sheetId, page_index: 0, pin_x: 12, pin_y: 34, priority: "high" }]);

    const unpinned = await newRfi(editor, false);
    await rpc(editor, "answer_rfi", { p_id: unpinned.id, p_answer: "예" });
    expect(await refusal(() => createIssueFromRfi(editor.client, { rfi: unpinned.id, title: "t", desc: null, priority: "normal" })))
      .toMatch(/핀이 없는 RFI/);
  });

  it("registers a creation attachment only when it is the caller's own object under the project's RFI names", async () => {
    const path = `${projectId}/rfi_${crypto.randomUUID()}__${crypto.randomUUID()}.pdf`;
    const upload = await editor.client.storage.from("drawings").upload(path, new Blob(["%PDF-1.4"], { type: "application/pdf" }));
    expect(upload.error).toBeNull();
    const args = { p_project: projectId, p_subject: "첨부", p_question: "", p_attach_path: path, p_attach_caption: "도면" };
    expect(await refusal(() => rpc(reviewer, "create_rfi_v2", args))).toMatch(/your own upload/);
    expect(await refusal(() => rpc(editor, "create_rfi_v2", { ...args, p_attach_path: "elsewhere/x.pdf" }))).toMatch(/your own upload/);
    const rfi = await rpc(editor, "create_rfi_v2", args);
    const { data } = await editor.client.from("rfi_attachments").select("storage_path, caption").eq("rfi_id", rfi.id);
    expect(data).toEqual([{ storage_path: path, caption: "도면" }]);
  });
});

describe("submittals", () => {
  it("compiles a round under review into its disposition, and only then", async () => {
    const mapping: [string, string][] = [["approved", "approved"], ["approvedAsNoted", "approved"], ["reviseResubmit", "revise"], ["rejected", "rejected"]];
    for (const [disposition, status] of mapping) {
      const item = await newSubmittal();
      expect(await refusal(() => rpc(editor, "compile_submittal", { p_id: item.id, p_disposition: disposition })))
        .toMatch(/^허용되지 않은 상태 전이입니다 \(open → /);
      await rpc(editor, "set_submittal_status", { p_id: item.id, p_status: "inReview", p_expected: "open" });
      const compiled = await rpc<{ status: string; final_disposition: string }>(
        editor, "compile_submittal", { p_id: item.id, p_disposition: disposition });
      expect(compiled).toMatchObject({ status, final_disposition: disposition });
    }
  });

  it("reviews: the reviewer or a manager answers a pending row once; a reviewer is assigned once a round", async () => {
    const item = await newSubmittal();
    const review = await rpc<{ id: string }>(owner, "add_submittal_reviewer", { p_item: item.id, p_reviewer: reviewer.id, p_sequence: 0 });
    expect(await refusal(() => rpc(owner, "add_submittal_reviewer", { p_item: item.id, p_reviewer: reviewer.id, p_sequence: 0 })))
      .toMatch(/이미 검토자로/);
    expect(await refusal(() => rpc(owner, "add_submittal_reviewer", { p_item: item.id, p_reviewer: stranger.id, p_sequence: 0 })))
      .toMatch(/not an active member/);
    expect(await refusal(() => rpc(viewer, "submit_review", { p_review: review.id, p_response: "approved", p_comment: null })))
      .toMatch(/권한이 없습니다/);
    await rpc(reviewer, "submit_review", { p_review: review.id, p_response: "approvedAsNoted", p_comment: " 주석 반영 " });
    expect(await refusal(() => rpc(editor, "submit_review", { p_review: review.id, p_response: "rejected", p_comment: null })))
      .toMatch(/이미 응답한/);
  });

  it("resubmission: a collaborator reopens a sent-back submittal as the next revision; old reviews stay in their round", async () => {
    const item = await newSubmittal(owner);
    await rpc(owner, "add_submittal_reviewer", { p_item: item.id, p_reviewer: reviewer.id, p_sequence: 0 });
    await rpc(editor, "set_submittal_status", { p_id: item.id, p_status: "inReview", p_expected: "open" });
    await rpc(editor, "compile_submittal", { p_id: item.id, p_disposition: "reviseResubmit" });
    expect(await refusal(() => rpc(viewer, "set_submittal_status", { p_id: item.id, p_status: "open", p_expected: "revise" })))
      .toMatch(/권한이 없습니다/);
    const again = await rpc<{ revision: number; status: string; final_disposition: string | null }>(
      reviewer, "set_submittal_status", { p_id: item.id, p_status: "open", p_expected: "revise" });
    expect(again).toMatchObject({ revision: 1, status: "open", final_disposition: null });
    const reviews = await listSubmittalReviews(editor.client, item.id);
    expect(reviews.map((r) => r.round).sort()).toEqual([0, 1]);
    expect(currentRoundReviews(reviews, again).map((r) => [r.reviewer, r.response])).toEqual([[reviewer.id, "pending"]]);
  });
});

describe("change orders", () => {
  it("approves only from open; a rejected one gets the illegal-step text", async () => {
    const order = await newChangeOrder();
    expect(await refusal(() => rpc(editor, "approve_change_order", { p_co_id: order.id, p_approval_notes: null })))
      .toBe("허용되지 않은 상태 전이입니다 (draft → approved)");
    expect(await refusal(() => rpc(editor, "set_change_order_status", { p_co_id: order.id, p_status: "approved", p_expected: "draft" })))
      .toBe("허용되지 않은 상태 전이입니다 (draft → approved)");
    await rpc(editor, "set_change_order_status", { p_co_id: order.id, p_status: "open", p_expected: "draft" });
    await rpc(owner, "set_change_order_status", { p_co_id: order.id, p_status: "rejected", p_expected: "open" });
    expect(await refusal(() => rpc(editor, "approve_change_order", { p_co_id: order.id, p_approval_notes: null })))
      .toBe("허용되지 않은 상태 전이입니다 (rejected → approved)");
    await rpc(editor, "set_change_order_status", { p_co_id: order.id, p_status: "open", p_expected: "rejected" });
    expect(await rpc(editor, "approve_change_order", { p_co_id: order.id, p_approval_notes: null })).toMatchObject({ status: "approved" });
  });

  it("links only records of the same project, and not after closing", async () => {
    const submittal = await newSubmittal();
    const markup = rect();
    await editor.markups.persistMarkups(sheetId, projectId, [markup], editor.id);
    const { data: foreignSubmittal } = await stranger.client.rpc("create_submittal", { p_project: otherProjectId, p_title: "x" });
    expect(await refusal(() => createChangeOrder(editor.client, {
      projectId, title: "x", links: [{ linked_type: "submittal", linked_id: (foreignSubmittal as Row).id }],
    }))).toMatch(/not a record of this project/);
    expect(await refusal(() => createChangeOrder(editor.client, {
      projectId, title: "x", links: [{ linked_type: "markup", linked_id: "ann_missing" }],
    }))).toMatch(/not a record of this project/);
    const order = await createChangeOrder(editor.client, {
      projectId, title: "연결", links: [{ linked_type: "submittal", linked_id: submittal.id }, { linked_type: "markup", linked_id: markup.id }],
    });
    expect((await listChangeOrderLinks(editor.client, order.id)).map((l) => l.linked_type)).toEqual(["submittal", "markup"]);
    await rpc(editor, "set_change_order_status", { p_co_id: order.id, p_status: "open", p_expected: "draft" });
    await rpc(editor, "approve_change_order", { p_co_id: order.id, p_approval_notes: null });
    await rpc(editor, "set_change_order_status", { p_co_id: order.id, p_status: "closed", p_expected: "approved" });
    const links = await listChangeOrderLinks(editor.client, order.id);
    expect(await refusal(() => rpc(editor, "remove_change_order_link", { p_link_id: links[0]!.id }))).toMatch(/종료되거나 취소된/);
  });
});

describe("a backend without the newer creation procedure", () => {
  it("still creates the RFI through the older one, without priority", async () => {
    await server.sql("drop function public.create_rfi(uuid, text, text, text, date, uuid, integer, double precision, double precision)");
    await server.sql(`alter function public.create_rfi_v2 rename to create_rfi_v2_moved;
      create function public.create_rfi(p_project uuid, p_subject text, p_question text default '', p_discipline text default null,
        p_due date default null, p_sheet uuid default null, p_page integer default null, p_x double precision default null,
        p_y double precision default null) returns public.rfis language sql security definer set search_path = public as $$
        select * from public.create_rfi_v2_moved(p_project, p_subject, p_question, p_discipline, p_due, 'normal', p_sheet, p_page, p_x, p_y, null, '')
      $$`);
    const rfi = await createRfi(editor.client, { projectId, subject: "구형 서버", question: "", priority: "urgent", sheetId, page: 0, x: 0, y: 0 });
    expect(rfi).toMatchObject({ subject: "구형 서버", priority: "normal", sheet_id: sheetId });
  });
});
