import { describe, expect, it } from "vitest";
import { filterIssues, focusStep, isFilterActive, NO_FILTER, type IssueFilter } from "./filters";
import type { Issue } from "./types";

const issue = (number: number, fields: Partial<Issue> = {}): Issue =>
  ({
    id: `i${number}`, number, title: `항목 ${number}`, description: null, status: "open", priority: "normal",
    severity: null, assignee: null, due_date: null, stamp_id: null, created_at: `2025-03-0${number}T00:00:00Z`, ...fields,
  }) as Issue;

const issues = [
  issue(1, { status: "closed", due_date: "2025-03-01", assignee: "u1" }),
  issue(2, { due_date: "2025-03-01", priority: "urgent", stamp_id: "st" }),
  issue(3, { due_date: "2025-03-10", description: "east wall, crack", assignee: "u1" }),
  issue(4, { status: "ready", priority: "high" }),
];
const today = "2025-03-05";
const numbers = (filter: Partial<IssueFilter>, sort?: Parameters<typeof filterIssues>[2]) =>
  filterIssues(issues, { ...NO_FILTER, ...filter }, sort, today).map((i) => i.number);

describe("issues tab filters", () => {
  it.each<[Partial<IssueFilter>, number[]]>([
    [{}, [1, 2, 3, 4]],
    [{ status: "closed" }, [1]],
    [{ assignee: "unassigned" }, [2, 4]],
    [{ assignee: "u1" }, [1, 3]],
    [{ stamp: "none" }, [1, 3, 4]],
    [{ stamp: "st" }, [2]],
    [{ hasDue: true }, [1, 2, 3]],
    [{ overdue: true }, [2]], // the closed one past due is not overdue
    [{ query: "CRACK" }, [3]],
    [{ query: "#4" }, [4]],
    [{ priority: "urgent" }, [2]],
    [{ assignee: "u1", hasDue: true, query: "항목" }, [1, 3]],
  ])("%j keeps %j", (filter, kept) => {
    expect(numbers(filter)).toEqual(kept);
    expect(isFilterActive({ ...NO_FILTER, ...filter })).toBe(Object.keys(filter).length > 0);
  });

  it("sorts the kept rows; a missing due date stays last either way", () => {
    expect(numbers({}, { key: "due", direction: "asc" })).toEqual([1, 2, 3, 4]);
    expect(numbers({}, { key: "due", direction: "desc" })).toEqual([3, 2, 1, 4]);
    expect(numbers({}, { key: "priority", direction: "desc" })).toEqual([2, 4, 3, 1]);
  });

  it("hands focus off: unknown ids are consumed, hidden ones clear the filters, shown ones highlight", () => {
    const shown = filterIssues(issues, { ...NO_FILTER, status: "closed" }, undefined, today);
    expect(focusStep(issues, shown, "nope")).toBe("consume");
    expect(focusStep(issues, shown, "i3")).toBe("clearFilters");
    expect(focusStep(issues, shown, "i1")).toBe("highlight");
  });
});
