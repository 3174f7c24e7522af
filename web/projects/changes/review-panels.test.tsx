import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LangContext } from "../../text/lang";
import { ChangeReviewPanel } from "./ChangeReviewPanel";
import { NotificationPlanPanel } from "./NotificationPlanPanel";
import type { ChangeReviewOps, PlanOps } from "./panel-ops";
import { StaleChangeReviewError } from "./service";

afterEach(cleanup);

const UPDATED = "2026-12-17T10:00:00.123456+00:00";
const change = (over: Record<string, unknown> = {}) => ({
  change_id: "c1",
  project_id: "p",
  from_sheet_id: "s1",
  to_sheet_id: "s2",
  verification_status: "needs_review",
  spatial_scope: { pages: [{ page_index: 0, changed_bounds: { x: 1, y: 1, width: 5, height: 5 } }, { page_index: 2, changed_bounds: null }] },
  summary: {},
  summary_hash: "0123456789abcdef0123",
  evidence_refs: [{ kind: "stored_object", role: "from" }, { kind: "pixel_diff" }],
  change_ratio: 0.0234,
  enrichment_algorithm: "exact-v1",
  updated_at: UPDATED,
  ...over,
});

const noPlan: Partial<PlanOps> = { loadNotificationPlan: async () => null, loadDeliveryTimeline: async () => [] };
const inKorean = (ui: React.ReactNode) => render(<LangContext.Provider value={{ lang: "ko", setLang: () => undefined }}>{ui}</LangContext.Provider>);

function openReview(role: string, ops: Partial<ChangeReviewOps>) {
  const all: Partial<ChangeReviewOps> = { loadImpactReview: async () => ({ impacts: [], recipients: [], droppedImpactCount: 0 }), ...ops };
  inKorean(<ChangeReviewPanel toSheetId="s2" role={role} ops={all} planOps={noPlan} />);
}

describe("the Change review panel", () => {
  it("shows the evidence and verifies with the text it read as the expected time, then the read-back verb", async () => {
    const submitReview = vi.fn(async () => ({
      verificationStatus: "verified", notComparableReason: null, reviewedBy: "u", reviewedAt: "t", updatedAt: "later",
      event: { event_id: "e", verb: "change.verified", subject_id: "c1", data: { to: "verified" } },
    }));
    openReview("editor", { loadChange: async () => change(), submitReview });
    await screen.findByText("서버 근거");
    expect(screen.getByText("2.3%")).toBeTruthy();
    expect(screen.getByText("1페이지")).toBeTruthy();
    expect(screen.getByText("3페이지")).toBeTruthy();
    expect(screen.getByText("저장 파일 · 이전 판")).toBeTruthy();
    expect(screen.getByText("픽셀 단위 정밀 비교")).toBeTruthy();
    // The hash is a reviewer's detail, behind its labelled disclosure.
    expect(screen.queryByText("0123456789abcdef0123")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "세부 정보" }));
    expect(screen.getByText("요약 해시")).toBeTruthy();
    expect(screen.getByText("0123456789abcdef0123")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "검증" }));
    await screen.findByText("이벤트 재조회 일치 · 검증됨");
    expect(submitReview).toHaveBeenCalledWith("c1", UPDATED, "verified", null);
    expect(screen.getByText("검증됨")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "검증" })).toBeNull();
  });

  it.each([
    ["no evidence references", { evidence_refs: [] }],
    ["no summary hash", { summary_hash: null }],
    ["another algorithm", { enrichment_algorithm: "other" }],
  ])("keeps Verify disabled with %s", async (_case, over) => {
    openReview("owner", { loadChange: async () => change(over) });
    expect(((await screen.findByRole("button", { name: "검증" })) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole("button", { name: "기각" }) as HTMLButtonElement).disabled).toBe(false);
  });

  it("shows the stale warning and the other reviewer's decision after a lost race", async () => {
    const loadChange = vi.fn().mockResolvedValueOnce(change()).mockResolvedValue(change({ verification_status: "rejected", updated_at: "newer" }));
    openReview("editor", { loadChange, submitReview: async () => Promise.reject(new StaleChangeReviewError()) });
    fireEvent.click(await screen.findByRole("button", { name: "비교 불가" }));
    await screen.findByText("검토 중 Change가 변경되었습니다. 최신 판정을 표시합니다.");
    await screen.findByText("기각됨");
    expect(loadChange).toHaveBeenCalledTimes(2);
  });

  it("offers viewers the notice instead of the buttons, and reports impacts it could not show", async () => {
    openReview("viewer", {
      loadChange: async () => change(),
      loadImpactReview: async () => ({
        impacts: [{ impact_id: "i1", target_type: "issue", target_id: "abcdef0123", status: "proposed", basis: "rule", priority: 1, evidence: { rule: "pinned_open_issue" }, updated_at: "t" }],
        recipients: [],
        droppedImpactCount: 1,
      }),
    });
    await screen.findByText("핀된 열린 이슈");
    expect(screen.getByRole("status").textContent).toContain("owner 또는 editor만 판정할 수 있습니다.");
    expect(screen.queryByRole("button", { name: "비교 불가" })).toBeNull();
    expect(screen.queryByRole("button", { name: "영향 확정" })).toBeNull();
    expect(screen.getByText("제안됨 · 규칙 · 이슈 · abcdef01")).toBeTruthy();
    expect(screen.getByText("1건은 형태가 안 맞아 표시하지 못했습니다.")).toBeTruthy();
  });

  it("shows why the analysis failed, or that it never finished, and runs it again for owners and editors", async () => {
    const runEnrichment = vi.fn(async () => undefined);
    const loadChange = vi.fn()
      .mockResolvedValueOnce(change({ verification_status: "detected", enrichment_algorithm: null, summary_hash: null, evidence_refs: [], change_ratio: null, enrichment_failure_reason: "source_unavailable" }))
      .mockResolvedValue(change());
    openReview("editor", { loadChange, runEnrichment });
    await screen.findByText("자동 분석 실패");
    expect(screen.getByText(/이전 판 또는 새 판의 파일을 읽지 못했습니다/)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "분석 다시 실행" }));
    await screen.findByText("검토 필요");
    expect(runEnrichment).toHaveBeenCalledWith("s2");
    expect((screen.getByRole("button", { name: "검증" }) as HTMLButtonElement).disabled).toBe(false);
    cleanup();

    openReview("viewer", { loadChange: async () => change({ verification_status: "detected", enrichment_algorithm: null }) });
    await screen.findByText(/자동 분석이 끝나지 않았습니다/);
    expect(screen.queryByRole("button", { name: "분석 다시 실행" })).toBeNull();
  });

  it("says so when the revision has no Change", async () => {
    openReview("owner", { loadChange: async () => null });
    await screen.findByText("이 리비전에 연결된 Change가 없습니다.");
  });
});

describe("the notification plan panel", () => {
  const plan = (status: string) => ({
    plan: { plan_id: "pl", plan_number: 1, status, subject: "도면 변경 알림", body: "확인해 주세요", updated_at: UPDATED, approval_invalidated_at: status === "in_review" ? "t" : null },
    recipients: [{ plan_recipient_id: "r1", recipient_user_id: "user-0001-aaaa", recipient_status: "included", reason_codes: ["assignee"], reason_text: null, obligation: "required_ack", permission_ceiling: "editor", ack_due_at: null }],
  });

  it("offers the one transition of each status with the plan's time text, and warns of an invalidated approval", async () => {
    const approve = vi.fn(async () => ({ planId: "pl", status: "approved", updatedAt: "x" }));
    inKorean(<NotificationPlanPanel changeId="c1" role="owner" ops={{ loadNotificationPlan: async () => plan("in_review"), loadDeliveryTimeline: async () => [], approveNotificationPlan: approve }} />);
    await screen.findByText("변경으로 기존 승인이 무효화되었습니다.");
    expect(screen.queryByRole("button", { name: "검토 요청" })).toBeNull();
    expect(screen.queryByRole("button", { name: "인앱 전달" })).toBeNull();
    expect((screen.getByLabelText("수신 이유 user-000") as HTMLInputElement).value).toBe("assignee");
    fireEvent.click(screen.getByRole("button", { name: "계획 승인" }));
    await waitFor(() => expect(approve).toHaveBeenCalledWith("pl", UPDATED));
  });

  it("adds a recipient with the single code manual_addition and the trimmed reason", async () => {
    const upsert = vi.fn(async () => ({ planRecipientId: "r2", planStatus: "draft", updatedAt: "x" }));
    inKorean(<NotificationPlanPanel changeId="c1" role="editor" ops={{ loadNotificationPlan: async () => plan("draft"), loadDeliveryTimeline: async () => [], upsertNotificationPlanRecipient: upsert }} />);
    const add = (await screen.findByRole("button", { name: "수신자 추가" })) as HTMLButtonElement;
    expect(add.disabled).toBe(true);
    fireEvent.change(screen.getByRole("textbox", { name: "수신자 사용자 ID" }), { target: { value: " user-2 " } });
    fireEvent.change(screen.getByRole("textbox", { name: "수신 이유" }), { target: { value: "  설비 담당  " } });
    fireEvent.click(add);
    await waitFor(() => expect(upsert).toHaveBeenCalledWith("pl", UPDATED, { userId: "user-2", reasonCodes: ["manual_addition"], reasonText: "설비 담당", obligation: "required_ack", ackDueAt: null }));
  });

  it("without a plan offers creation with the default texts, and only to owners and editors", async () => {
    const create = vi.fn(async () => "pl");
    const { unmount } = inKorean(<NotificationPlanPanel changeId="c1" role="editor" ops={{ ...noPlan, createNotificationPlan: create }} />);
    fireEvent.click(await screen.findByRole("button", { name: "계획 만들기" }));
    await waitFor(() => expect(create).toHaveBeenCalledWith("c1", "도면 변경 알림", "검토된 도면 변경과 수신 사유를 확인해 주세요."));
    unmount();
    inKorean(<NotificationPlanPanel changeId="c1" role="reviewer" ops={noPlan} />);
    await screen.findByText("아직 알림 계획이 없습니다.");
    expect(screen.queryByRole("button", { name: "계획 만들기" })).toBeNull();
  });
});
