import { describe, expect, it } from "vitest";
import { KO_DICTIONARY, EN_DICTIONARY } from "../../text/dictionary";
import {
  OFFERED_TRANSITIONS,
  classifyWorkflowError,
  formatDaysDelta,
  formatGroupedInteger,
  isIssueOverdue,
  isValidStampCode,
  isWorkflowOverdue,
  issueComparator,
  issueNextStatuses,
  issueStatusColor,
  issueTransitionKind,
  issueTransitionLabelKey,
  nextIssueSort,
  normalizeIssueStatus,
  normalizeStampCode,
  parseLooseNumber,
  reviewProgress,
  suggestedDisposition,
  textMatches,
  workflowErrorMessage,
  type SortableIssue,
} from "./index";
import { TRANSITION_CASES } from "./transitions.cases";

describe("transition lists", () => {
  // Steps only one procedure takes (an answer, a compiled review) have their own buttons.
  it("offer every legal plain step and nothing the backend refuses", () => {
    for (const step of TRANSITION_CASES.filter((c) => !c.via)) {
      const offered = OFFERED_TRANSITIONS[step.family][step.from]?.includes(step.to) ?? false;
      expect(offered, `${step.family} ${step.from} → ${step.to}`).toBe(step.legal);
    }
    for (const [family, table] of Object.entries(OFFERED_TRANSITIONS)) {
      for (const [from, targets] of Object.entries(table)) {
        for (const to of targets) {
          const listed = TRANSITION_CASES.some((c) => c.family === family && c.from === from && c.to === to && c.legal);
          expect(listed, `${family} ${from} → ${to} missing from the case file`).toBe(true);
        }
      }
    }
  });

  it("treat an unknown issue status as open", () => {
    expect(normalizeIssueStatus("archived")).toBe("open");
    expect(issueNextStatuses("archived")).toEqual(["inProgress"]);
    expect(issueStatusColor(normalizeIssueStatus("archived"))).toBe("#ef4444");
    expect(issueStatusColor("archived")).toBe("#6b7280");
    expect(issueNextStatuses("ready")).toEqual(["closed", "inProgress", "open"]);
  });

  it.each([
    ["ready", "inProgress", "reject", "reject"],
    ["ready", "open", "recheckFail", "recheckFail"],
    ["closed", "open", "reopen", "reopen"],
    ["open", "inProgress", "advance", "toInProgress"],
    ["inProgress", "ready", "advance", "toReady"],
    ["ready", "closed", "advance", "toClosed"],
  ] as const)("names %s → %s", (from, to, kind, label) => {
    expect(issueTransitionKind(from, to)).toBe(kind);
    expect(issueTransitionLabelKey(from, to)).toBe(label);
  });
});

describe("reviewer aggregate", () => {
  const rows = (...responses: string[]) => responses.map((response, i) => ({ reviewer: `u${i}`, response }));
  it.each([
    [rows("approved", "approvedAsNoted", "approved"), "approvedAsNoted"],
    [rows("approved", "reviseResubmit", "rejected"), "rejected"],
    [rows("approved", "pending"), null],
    [[], null],
    // An external reviewer's row (no member) neither blocks nor decides.
    [[...rows("approved"), { reviewer: null, response: "rejected" }], "approved"],
  ])("suggests %j → %s", (input, expected) => {
    expect(suggestedDisposition(input)).toBe(expected);
  });
  it("counts answered member reviewers", () => {
    expect(reviewProgress([...rows("approved", "pending"), { reviewer: null, response: "approved" }])).toEqual({
      done: 1,
      total: 2,
    });
  });
});

describe("stamp codes", () => {
  it.each([
    ["a b", true, "AB"],
    ["abcd", false, "ABC"],
    ["  ", false, ""],
    ["가나다", true, "가나다"],
    ["🏗️", true, "🏗️"],
  ])("%j valid %s, stored %j", (text, valid, stored) => {
    expect(isValidStampCode(text)).toBe(valid);
    expect(normalizeStampCode(text)).toBe(stored);
  });
});

describe("overdue", () => {
  const today = "2025-03-05";
  it.each([
    ["2025-03-04", "open", true],
    ["2025-03-04", "closed", false],
    ["2025-03-05", "open", false],
    [null, "open", false],
    ["2025-03-04T23:00:00", "weird", true],
  ])("issue due %s in %s → %s", (due, status, overdue) => {
    expect(isIssueOverdue({ due_date: due, status }, today)).toBe(overdue);
  });
  it("uses each kind's terminal set", () => {
    expect(isWorkflowOverdue("2025-03-01", "rfi", "answered", today)).toBe(false);
    expect(isWorkflowOverdue("2025-03-01", "rfi", "inReview", today)).toBe(true);
    expect(isWorkflowOverdue("2025-03-01", "submittal", "rejected", today)).toBe(false);
    expect(isWorkflowOverdue(null, "issue", "open", today)).toBe(false);
  });
});

describe("issueComparator", () => {
  const issue = (number: number, extra: Partial<SortableIssue> = {}): SortableIssue => ({
    number,
    status: "open",
    ...extra,
  });
  const sorted = (list: SortableIssue[], key: Parameters<typeof issueComparator>[0], dir: "asc" | "desc") =>
    [...list].sort(issueComparator(key, dir)).map((i) => i.number);

  const dues = [issue(1, { due_date: "" }), issue(2, { due_date: "2025-03-02" }), issue(3, { due_date: "2025-03-01" })];
  const severities = [issue(1), issue(2, { severity: "minor" }), issue(3, { severity: "critical" })];

  it.each([
    [dues, "due", "asc", [3, 2, 1]],
    [dues, "due", "desc", [2, 3, 1]],
    [severities, "severity", "asc", [2, 3, 1]],
    [severities, "severity", "desc", [3, 2, 1]],
    [[issue(1, { priority: "odd" }), issue(2, { priority: "low" }), issue(3, { priority: "urgent" })], "priority", "asc", [2, 3, 1]],
    // Equal keys fall back to the number, in the chosen direction.
    [[issue(1, { status: "ready" }), issue(2), issue(3, { status: "bogus" })], "status", "desc", [1, 3, 2]],
  ] as const)("case %#: by %s %s", (list, key, dir, expected) => {
    expect(sorted([...list], key, dir)).toEqual(expected);
  });

  it("flips the active column and starts a new one ascending", () => {
    expect(nextIssueSort({ key: "due", direction: "asc" }, "due")).toEqual({ key: "due", direction: "desc" });
    expect(nextIssueSort({ key: "due", direction: "desc" }, "number")).toEqual({ key: "number", direction: "asc" });
  });
});

describe("refusals", () => {
  const issueLabel = (s: string) => KO_DICTIONARY.issues.status[s as "open"] ?? s;
  it.each([
    ["허용되지 않은 상태 전이입니다 (open → closed)", { kind: "illegal", from: "open", to: "closed" }],
    ["이 상태 전이 권한이 없습니다 (reviewer)", { kind: "denied" }],
    ["conflict: status is ready", { kind: "conflict" }],
    ["검토중 상태에서만 회신할 수 있습니다 (현재 closed)", { kind: "answerNotAllowed", status: "closed" }],
    ["network down", { kind: "other", message: "network down" }],
  ])("classifies %j", (message, kind) => {
    expect(classifyWorkflowError(new Error(message))).toEqual(kind);
  });

  it("adds the hint to closing only from re-inspection", () => {
    const error = { message: "허용되지 않은 상태 전이입니다 (open → closed)" };
    expect(workflowErrorMessage(error, issueLabel, KO_DICTIONARY.issues.detail)).toBe(
      "「검측요청」에서 「완료」로 바로 바꿀 수 없습니다. 재검측요청 상태에서만 완료 처리할 수 있습니다.",
    );
    const reopen = new Error("허용되지 않은 상태 전이입니다 (inProgress → open)");
    expect(workflowErrorMessage(reopen, issueLabel, KO_DICTIONARY.issues.detail)).toBe(
      "「시정조치」에서 「검측요청」로 바로 바꿀 수 없습니다.",
    );
  });

  it("uses each family's own texts", () => {
    const rfiLabel = (s: string) => EN_DICTIONARY.rfi.status[s as "open"] ?? s;
    const answered = new Error("open·inReview 상태에서만 회신할 수 있습니다 (현재 closed)");
    expect(workflowErrorMessage(answered, rfiLabel, EN_DICTIONARY.rfi.detail)).toContain('already "Closed"');
    // Submittals have no answer text: the raw message stays.
    expect(workflowErrorMessage(answered, rfiLabel, KO_DICTIONARY.submittal.detail)).toBe(answered.message);
    expect(workflowErrorMessage(new Error("conflict"), rfiLabel, KO_DICTIONARY.submittal.detail)).toBe(
      KO_DICTIONARY.submittal.detail.conflict,
    );
  });
});

describe("numbers and text", () => {
  it.each([
    [1500000, "1,500,000", "+1500000"],
    [-2.7, "-2", "-2"],
    [0, "0", "0"],
    [Number.NaN, "", ""],
    [null, "", ""],
  ])("%s → grouped %j, delta %j", (value, grouped, delta) => {
    expect(formatGroupedInteger(value)).toBe(grouped);
    expect(formatDaysDelta(value)).toBe(delta);
  });
  it.each([
    ["1,234.5", 1234.5],
    [" -3 ", -3],
    ["-", null],
    ["+", null],
    ["", null],
    ["12abc", null],
  ])("parses %j as %s", (text, value) => {
    expect(parseLooseNumber(text)).toBe(value);
  });
  it("matches trimmed, case-blind queries", () => {
    expect(textMatches("Rebar Spacing", "  rebar ")).toBe(true);
    expect(textMatches(null, "  ")).toBe(true);
    expect(textMatches("Rebar", "slab")).toBe(false);
  });
});
