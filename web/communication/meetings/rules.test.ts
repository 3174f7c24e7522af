import { describe, expect, it } from "vitest";
import { isoDueHint, isTaskUnassigned, joinParagraphs, openTasksInOrder, quoteLine, sheetForHint, todayLocal, type TaskRow } from "./rules";

const task = (id: string, fields: Partial<TaskRow> = {}): TaskRow => ({
  id, title: id, assignee: null, assignee_hint: null, due_date: null, status: "open", created_at: `2026-12-0${id.length}T00:00:00Z`, ...fields,
});

describe("action items", () => {
  it("lists open items overdue first, then by due date with none last, then by age", () => {
    const tasks = [
      task("a", { due_date: null }),
      task("bb", { due_date: "2026-12-20" }),
      task("ccc", { due_date: "2026-12-10" }),
      task("dddd", { due_date: "2026-12-01", status: "done" }),
      task("eeeee", { due_date: "2026-12-16" }),
    ];
    expect(openTasksInOrder(tasks, "2026-12-17").map((t) => t.id)).toEqual(["ccc", "eeeee", "bb", "a"]);
  });

  it("counts a blank assignee hint as unassigned", () => {
    expect([task("a"), task("b", { assignee_hint: "  " }), task("c", { assignee_hint: "김 과장" }), task("d", { assignee: "u1" })].map(isTaskUnassigned))
      .toEqual([true, true, false, false]);
  });

  it("takes today from the local calendar", () => {
    expect(todayLocal(new Date(2026, 11, 17, 0, 30))).toBe("2026-12-17");
  });
});

describe("accepting proposals", () => {
  it("finds the sheet named in the minutes without case, spaces or hyphens", () => {
    const sheets = [{ code: "A-101" }, { code: "S 201" }];
    expect(sheetForHint(sheets, "a101")).toBe(sheets[0]);
    expect(sheetForHint(sheets, "S-201")).toBe(sheets[1]);
    expect(sheetForHint(sheets, "M-1")).toBeNull();
    expect(sheetForHint(sheets, " - ")).toBeNull();
  });

  it.each([
    ["2026-12-20", "2026-12-20"],
    ["12월 20일", null],
    ["2026-13-45", null],
    [null, null],
  ])("sends the due hint %s as %s", (hint, sent) => {
    expect(isoDueHint(hint)).toBe(sent);
  });

  it("joins the detail and the quoted passage, leaving empty parts out", () => {
    expect(joinParagraphs("타설 일정 확정", quoteLine(" 20일 타설 "))).toBe('타설 일정 확정\n\n회의록 발췌: "20일 타설"');
    expect(joinParagraphs("", quoteLine(null))).toBe("");
  });
});
