import { describe, expect, it } from "vitest";
import { filterSubmittals, NO_SUBMITTAL_FILTER } from "./filters";
import { buildSubmittalRegisterCsv, submittalRegisterFileName } from "./register";
import { submittalSteps } from "./steps";
import type { Submittal } from "./types";

const item = (fields: Partial<Submittal>): Submittal => ({
  id: "s1", project_id: "p", number: 1, title: "철골 제작도", submittal_type: "shopDrawing", spec_section: null, discipline: null,
  status: "open", ball_in_court: null, final_disposition: null, revision: 0, due_date: null, created_by: "u",
  created_at: "2026-12-01T03:00:00Z", updated_at: "2026-12-01T03:00:00Z", chain_id: null, sheet_id: null, page_index: null,
  pin_x: null, pin_y: null, ...fields,
});

describe("submittal register", () => {
  it("a revision 2 without final disposition ends with 2, an empty cell and the two dates", () => {
    const csv = buildSubmittalRegisterCsv([item({ revision: 2, due_date: "2026-12-20" })], "ko", () => "x");
    const [header, row] = csv.slice(1).split("\r\n");
    expect(header).toBe("번호,제목,종류,상태,Ball-in-court,시방 절,Rev.,최종 판정,기한,등록일");
    expect(row).toBe("1,철골 제작도,제작도,접수,미지정,없음,2,,2026-12-20,2026-12-01");
    expect(submittalRegisterFileName(new Date(2026, 11, 16))).toBe("SUBMITTAL_20261216.csv");
  });
});

describe("submittal filters", () => {
  it("overdue leaves out approved, closed and void; search covers the 시방 clause number", () => {
    const rows = [
      item({ id: "a", status: "approved", due_date: "2026-12-01" }),
      item({ id: "b", number: 2, status: "revise", due_date: "2026-12-01", spec_section: "KCS 14 31 10" }),
      item({ id: "c", number: 3, status: "void", due_date: "2026-12-01" }),
    ];
    const sort = { key: "number", direction: 1 } as const;
    expect(filterSubmittals(rows, { ...NO_SUBMITTAL_FILTER, overdue: true }, sort, "me", "2026-12-16").map((r) => r.id)).toEqual(["b"]);
    expect(filterSubmittals(rows, { ...NO_SUBMITTAL_FILTER, search: "kcs 14" }, sort, "me").map((r) => r.id)).toEqual(["b"]);
    expect(filterSubmittals(rows, NO_SUBMITTAL_FILTER, { key: "status", direction: -1 }, "me").map((r) => r.id)).toEqual(["c", "a", "b"]);
  });
});

describe("submittal status buttons", () => {
  it.each([
    ["revise, creator with view rights", "revise", false, true, [["open", true]]],
    ["revise, editor: open once", "revise", true, true, [["open", false]]],
    ["revise, viewer who did not create it", "revise", false, false, []],
    ["in review, manager", "inReview", true, true, [["void", false]]],
    ["open, reviewer", "open", false, true, []],
  ] as const)("%s", (_name, status, canManage, canResubmit, steps) => {
    expect(submittalSteps(status, canManage, canResubmit).map((s) => [s.to, s.resubmit])).toEqual(steps);
  });
});
