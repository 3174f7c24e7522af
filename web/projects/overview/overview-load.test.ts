import { describe, expect, it } from "vitest";
import { countOpen, issueIsOpen, meetingsHeld, rfiIsOpen, taskIsOpen, type DueRow } from "./overview-load";

const today = "2026-03-10";
const rows = (...pairs: [string, string | null][]): DueRow[] => pairs.map(([status, due_date]) => ({ status, due_date }));

describe("countOpen", () => {
  it.each([
    ["issues: all but closed are open; due before today is overdue, today is not", issueIsOpen, rows(["open", "2026-03-09"], ["inProgress", today], ["closed", "2026-01-01"], ["resolved", null]), { open: 3, overdue: 1 }],
    ["RFIs: only open and in review count; answered and draft do not", rfiIsOpen, rows(["open", "2026-03-01"], ["inReview", "2026-03-02"], ["answered", "2026-01-01"], ["draft", "2026-01-01"]), { open: 2, overdue: 2 }],
    ["meeting tasks: only open ones count", taskIsOpen, rows(["open", "2026-03-09"], ["open", null], ["done", "2026-01-01"]), { open: 2, overdue: 1 }],
    ["nothing open", issueIsOpen, rows(["closed", "2026-01-01"]), { open: 0, overdue: 0 }],
  ])("%s", (_name, isOpen, list, expected) => {
    expect(countOpen(list, isOpen, today)).toEqual(expected);
  });
});

describe("meetingsHeld", () => {
  it("counts the meetings and takes the latest day, in any order", () => {
    expect(meetingsHeld([{ held_at: "2026-03-02" }, { held_at: "2026-03-09" }, { held_at: "2026-02-28" }])).toEqual({ total: 3, lastHeld: "2026-03-09" });
    expect(meetingsHeld([])).toEqual({ total: 0, lastHeld: null });
  });
});
