import { describe, expect, it, vi } from "vitest";
import { readFindings } from "../../assistant/answers";
import recorded from "../../assistant/fixtures/answers.json";
import { STROKE_PALETTE } from "../../markups/palette";
import { addCountSubject, INITIAL_COUNT_SUBJECTS, nextSubjectColor, paletteEntryOfStroke } from "./countSubjects";
import { activeMembers, shareMembers } from "./members";
import { clampDockedListHeight, defaultPanelPosition, PANEL_SLOTS } from "./panelLayout";
import { promoteFinding, promotionIssueDraft, promotionPin, promotionRfiDraft, promotionTitle } from "./promotion";

const texts = { engineerNeeded: "구조기술사 검토 필요", engineerUnknown: "구조기술사 검토 미확인" };
const place = { projectId: "p1", sheetId: "s1", pageIndex: 1, pageSize: { width: 1000, height: 500 } };
const [mismatch, cover, unreadable] = readFindings(recorded.review);

describe("promotion of an AI finding", () => {
  it("builds the issue from a recorded finding: pin at the region's mean, grounds line by line", () => {
    const draft = promotionIssueDraft(mismatch!, place, texts)!;
    expect(draft).toMatchObject({ sheetId: "s1", page: 1, priority: "high", assignee: null, due: null, title: "[모순] 치수 합계 11,000이 전체 치수 12,000과 다릅니다" });
    expect(draft.x).toBeCloseTo(500);
    expect(draft.y).toBeCloseTo(412.5);
    expect(draft.description).toBe(
      [
        "치수 합계 11,000이 전체 치수 12,000과 다릅니다",
        "",
        "[AI 검토에서 승격 · 모순]",
        "근거: 치수 사슬 합계 ≠ 전체",
        "· 합계: 11000",
        "· 전체: 12000",
        "비교: 11000 ≠ 12000",
        "규칙: dim-chain-total",
        "신뢰도: 90%",
      ].join("\n"),
    );
  });

  it("names the standard and the engineer's review, and maps severity to priority", () => {
    const rfi = promotionRfiDraft(cover!, place, texts)!;
    expect(rfi).toMatchObject({ projectId: "p1", sheetId: "s1", page: 1, subject: "[이상치] 피복 두께 20mm가 기준 최소 40mm보다 작습니다" });
    expect(rfi.question).toContain("기준: KDS 14 20 50 4.3 (2022)\n규칙: cover-min\n신뢰도: 70%\n⚠ 구조 항목 — 구조기술사 검토 필요");
    expect(promotionIssueDraft(cover!, place, texts)!.priority).toBe("normal");
    const unknown = { ...unreadable!, region: [{ x: 0.5, y: 0.5 }] };
    const issue = promotionIssueDraft(unknown, place, texts)!;
    expect(issue.priority).toBe("low");
    expect(issue.description!.split("\n").at(-1)).toBe("? 구조기술사 검토 미확인");
  });

  it("places no pin for an empty region or a bad page size, so nothing is created", () => {
    expect(promotionIssueDraft(unreadable!, place, texts)).toBeNull();
    expect(promotionRfiDraft(unreadable!, place, texts)).toBeNull();
    expect(promotionPin([{ x: 0.5, y: 0.5 }], { width: 0, height: 500 })).toBeNull();
    expect(promotionPin([{ x: Number.NaN, y: 0 }], place.pageSize)).toBeNull();
  });

  it("clamps region points to the page before taking the mean", () => {
    expect(promotionPin([{ x: -1, y: 2 }, { x: 1, y: 0 }], { width: 100, height: 100 })).toEqual({ x: 50, y: 50 });
  });

  it.each([
    ["60 characters stay whole", "가".repeat(60), "가".repeat(60)],
    ["61 are cut to 59 and an ellipsis", "가".repeat(61), "가".repeat(59) + "…"],
    ["astral characters count once", "😀".repeat(61), "😀".repeat(59) + "…"],
    ["blanks are trimmed first", "  짧은 설명  ", "짧은 설명"],
    ["control characters are dropped", "a\u0007b\u001bc", "abc"],
  ])("title: %s", (_name, description, cut) => {
    expect(promotionTitle("누락", description)).toBe(`[누락] ${cut}`);
  });
});

describe("count subjects", () => {
  it("starts with 기둥 in blue and 조명 in amber", () => {
    expect(INITIAL_COUNT_SUBJECTS).toEqual([{ name: "기둥", colorId: "blue" }, { name: "조명", colorId: "amber" }]);
  });

  it("gives a new subject the first unused colour, activates an existing one and ignores blanks", () => {
    const added = addCountSubject(INITIAL_COUNT_SUBJECTS, "  배관 ")!;
    expect(added.active).toEqual({ name: "배관", colorId: "red" });
    expect(addCountSubject(added.subjects, "기둥")).toEqual({ subjects: added.subjects, active: { name: "기둥", colorId: "blue" } });
    expect(addCountSubject(added.subjects, "   ")).toBeNull();
  });

  it("reuses a colour for the thirteenth subject, by the count modulo 12", () => {
    let subjects = INITIAL_COUNT_SUBJECTS;
    for (let n = 3; n <= 12; n++) subjects = addCountSubject(subjects, `항목${n}`)!.subjects;
    expect(new Set(subjects.map((s) => s.colorId)).size).toBe(12);
    expect(nextSubjectColor(subjects)).toBe(STROKE_PALETTE[0]);
    expect(addCountSubject(subjects, "열세번째")!.active.colorId).toBe("blue");
  });

  it("finds a colour's palette entry ignoring case", () => {
    expect(paletteEntryOfStroke("#d97706")?.id).toBe("amber");
    expect(paletteEntryOfStroke("#123456")).toBeUndefined();
  });
});

describe("panel layout", () => {
  it.each([
    ["AI at 1440", PANEL_SLOTS.ai, 1440, { x: 1056, y: 64 }],
    ["issues at 1440", PANEL_SLOTS.issues, 1440, { x: 1026, y: 94 }],
    ["takeoff difference at 1440", PANEL_SLOTS.takeoffDiff, 1440, { x: 786, y: 274 }],
    ["AI at 600 follows the formula", PANEL_SLOTS.ai, 600, { x: 216, y: 64 }],
    ["collab at 300 stays 24 in", PANEL_SLOTS.collab, 300, { x: 24, y: 184 }],
    ["RFI without a window", PANEL_SLOTS.rfi, undefined, { x: 870, y: 94 }],
  ])("%s", (_name, slot, width, at) => {
    expect(defaultPanelPosition(slot, width)).toEqual(at);
  });

  it.each([
    [100, 1000, 160],
    [500, 1000, 500],
    [900, 1000, 700],
    [333.4, 1000, 333],
    [900, undefined, 504],
    [Number.NaN, 1000, 160],
  ])("docked list height %s in a window of %s → %s", (height, windowHeight, clamped) => {
    expect(clampDockedListHeight(height, windowHeight)).toBe(clamped);
  });
});

describe("promoting a finding", () => {
  const deps = () => ({
    place,
    texts: { ...texts, promoteNoPin: "no pin", promotedIssue: (n: string) => `issue ${n}`, promotedRfi: (n: string) => `rfi ${n}`, promoteFailed: "failed" },
    createIssue: vi.fn(async () => ({ number: 7 })),
    createRfi: vi.fn(async () => ({ number: 3 })),
    reloadIssues: vi.fn(),
  });

  it("creates nothing for an empty region", async () => {
    const d = deps();
    expect(await promoteFinding(unreadable!, "issue", d)).toBe("no pin");
    expect(await promoteFinding(unreadable!, "rfi", d)).toBe("no pin");
    expect(d.createIssue).not.toHaveBeenCalled();
    expect(d.createRfi).not.toHaveBeenCalled();
  });

  it("creates an issue, reloads the issues, and reports an RFI's number or a failure", async () => {
    const d = deps();
    expect(await promoteFinding(mismatch!, "issue", d)).toBe("issue 7");
    expect(d.reloadIssues).toHaveBeenCalledTimes(1);
    expect(await promoteFinding(cover!, "rfi", d)).toBe("rfi 3");
    d.createRfi.mockRejectedValueOnce(new Error("denied"));
    expect(await promoteFinding(cover!, "rfi", d)).toBe("failed: denied");
  });
});

describe("the sheet's people", () => {
  it("hands the share dialog each member's status and a pending invitation's id; issues get members only", () => {
    const members = [
      { id: "u1", name: "김", color: "#111", role: "owner" as const, status: "active" as const },
      { id: "inv-2", name: "lee", color: "#222", role: "editor" as const, status: "invited" as const },
      { id: "u3", name: "박", color: "#333", role: "viewer" as const },
    ];
    expect(shareMembers(members)).toEqual([
      { id: "u1", status: "active" },
      { id: "inv-2", status: "invited", invitationId: "inv-2" },
      { id: "u3", status: "active" },
    ]);
    expect(activeMembers(members).map((m) => m.id)).toEqual(["u1", "u3"]);
  });
});
