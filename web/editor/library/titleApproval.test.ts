import { describe, expect, it } from "vitest";
import { ApprovalLine, ApprovalRefused, type ApprovalLineState } from "./approvalLine";
import { defaultTitleBlock, titleBlockRows, validateTitleBlock, type TitleBlock } from "./titleBlock";

const three = () =>
  ApprovalLine.createLine("도면 승인", [
    { role: "작성", assignee: "A" },
    { role: "검토", assignee: "B" },
    { role: "승인", assignee: "C" },
  ]);
const statuses = (line: ApprovalLineState) => [line.finalStatus, line.currentStep, ...line.steps.map((s) => s.status)];

describe("approval line", () => {
  it("starts pending at step 0 with an apl_ id", () => {
    const line = three();
    expect(line.id).toMatch(/^apl_[0-9a-z]+_[0-9a-z]{6}$/);
    expect(statuses(line)).toEqual(["in-progress", 0, "pending", "pending", "pending"]);
    expect(ApprovalLine.getCurrentApprover(line)?.assignee).toBe("A");
  });

  it.each<[string, (l: ApprovalLineState) => ApprovalLineState, string]>([
    ["approving the second step while the first is current", (l) => ApprovalLine.approve(l, 1), "현재 결재 차례인 단계만 승인할 수 있습니다."],
    ["rejecting a step that is not current", (l) => ApprovalLine.reject(l, 2, "이유"), "현재 결재 차례인 단계만 반려할 수 있습니다."],
    ["rejecting without a reason", (l) => ApprovalLine.reject(l, 0, undefined), "반려 시에는 반려 사유(의견)를 반드시 입력해야 합니다."],
    ["rejecting with a blank reason", (l) => ApprovalLine.reject(l, 0, "  \n "), "반려 시에는 반려 사유(의견)를 반드시 입력해야 합니다."],
    ["approving a finished line", (l) => ApprovalLine.approve(ApprovalLine.reject(l, 0, "x"), 0), "이미 종료된 결재선은 승인할 수 없습니다."],
    ["rejecting a finished line", (l) => ApprovalLine.reject(ApprovalLine.reject(l, 0, "x"), 0, "y"), "이미 종료된 결재선은 반려할 수 없습니다."],
  ])("refuses %s and leaves the line unchanged", (_case, operation, message) => {
    const line = three();
    const before = structuredClone(line);
    expect(() => operation(line)).toThrow(new ApprovalRefused(message));
    expect(line).toEqual(before);
  });

  it("approves in turn, keeps currentStep on the last step and finishes the line, never changing the given line", () => {
    const first = three();
    const second = ApprovalLine.approve(first, 0, "확인");
    const done = ApprovalLine.approve(ApprovalLine.approve(second, 1), 2);
    expect(statuses(first)).toEqual(["in-progress", 0, "pending", "pending", "pending"]);
    expect(statuses(second)).toEqual(["in-progress", 1, "approved", "pending", "pending"]);
    expect(statuses(done)).toEqual(["approved", 2, "approved", "approved", "approved"]);
    expect(done.steps[0]).toMatchObject({ comment: "확인", signedAt: expect.any(String) });
    expect(ApprovalLine.getCurrentApprover(done)).toBeNull();
  });

  it("rejecting the middle step skips the pending rest; reset makes every step pending again", () => {
    const rejected = ApprovalLine.reject(ApprovalLine.approve(three(), 0, "ok"), 1, "치수 오류");
    expect(statuses(rejected)).toEqual(["rejected", 1, "approved", "rejected", "skipped"]);
    expect(rejected.steps[1]).toMatchObject({ comment: "치수 오류", signedAt: expect.any(String) });
    const reset = ApprovalLine.reset(rejected);
    expect(statuses(reset)).toEqual(["in-progress", 0, "pending", "pending", "pending"]);
    expect(reset.steps.every((s) => s.signedAt === undefined && s.comment === undefined)).toBe(true);
  });
});

describe("title block", () => {
  it("defaults to the local date and the fixed values, overrides last", () => {
    const block = defaultTitleBlock({ revision: "B" }, new Date(2026, 0, 5, 23, 59));
    expect(block).toEqual({
      projectName: "",
      drawingNumber: "",
      drawingTitle: "",
      discipline: "architecture",
      revision: "B",
      scale: "1:100",
      date: "2026-01-05",
      drawnBy: "",
      sheetSize: "A1",
    });
  });

  const filled: TitleBlock = { ...defaultTitleBlock(), projectName: "신축", drawingNumber: "A-101", drawingTitle: "1층 평면도", drawnBy: "김" };
  it.each<[string, Partial<TitleBlock>, string[]]>([
    ["a filled block", {}, []],
    ["only spaces in drawnBy", { drawnBy: "   " }, ["작성자를 입력해야 합니다."]],
    [
      "every required field blank, in their fixed order",
      { drawnBy: "", drawingTitle: "\t", drawingNumber: "", projectName: " " },
      ["공사명을 입력해야 합니다.", "도면번호를 입력해야 합니다.", "도면명을 입력해야 합니다.", "작성자를 입력해야 합니다."],
    ],
  ])("validates %s", (_case, change, errors) => {
    expect(validateTitleBlock({ ...filled, ...change })).toEqual({ valid: errors.length === 0, errors });
  });

  it("rows carry the discipline's label and empty optional names", () => {
    const rows = titleBlockRows({ ...filled, discipline: "firefighting", checkedBy: "이" });
    expect(rows.map((r) => `${r.label}=${r.value}`)).toEqual([
      "공사명=신축", "도면명=1층 평면도", "도면번호=A-101", "축척=1:100", "분야=소방", `리비전=0`, `작성일=${filled.date}`, "작성=김", "검토=이", "승인=",
    ]);
  });
});
