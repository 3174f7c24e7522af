import { describe, expect, it } from "vitest";
import { canBridgeRfiToIssue, filterRfis, NO_RFI_FILTER } from "./filters";
import { findRfiPin, rfiPinColor, rfiPinLabel, rfiPinsOfChain, rfisPinnedOnSheet } from "./pins";
import { nextSort } from "../records/RecordTabParts";
import { buildRfiRegisterCsv, rfiRegisterFileName } from "./register";
import { isMissingCreateRfiV2 } from "./service";
import type { Rfi } from "./types";

const rfi = (fields: Partial<Rfi>): Rfi => ({
  id: "r1", project_id: "p1", number: 1, subject: "기초", question: "", answer: null, answered_by: null, answered_at: null,
  status: "open", priority: "normal", discipline: null, ball_in_court: null, due_date: null, created_by: "u1",
  created_at: "2026-12-01T00:00:00Z", updated_at: "2026-12-01T00:00:00Z", chain_id: null, sheet_id: null,
  page_index: null, pin_x: null, pin_y: null, ...fields,
});

describe("creation fall-back", () => {
  it.each([
    [{ code: "PGRST202", message: "x" }, true],
    [{ message: "Could not find the function public.create_rfi_v2(p_project) in the schema cache" }, true],
    [{ message: "function create_rfi_v2(uuid) does not exist" }, true],
    [{ message: "create_rfi does not exist" }, false],
    [{ message: "RFI를 만들 권한이 없습니다" }, false],
    [null, false],
  ])("%o → %s", (error, fallBack) => {
    expect(isMissingCreateRfiV2(error)).toBe(fallBack);
  });
});

describe("tab filters and sort", () => {
  const rows = [
    rfi({ id: "a", number: 1, status: "answered", priority: "urgent", due_date: "2026-12-01", ball_in_court: "me" }),
    rfi({ id: "b", number: 2, status: "open", priority: "weird", due_date: "2026-12-01", question: "철근 간격" }),
    rfi({ id: "c", number: 3, status: "inReview", priority: "low", due_date: "2026-12-20" }),
  ];
  const ids = (list: Rfi[]) => list.map((r) => r.id);
  it("overdue counts open and in-review RFIs due before today", () => {
    expect(ids(filterRfis(rows, { ...NO_RFI_FILTER, overdue: true }, { key: "number", direction: 1 }, "me", "2026-12-16"))).toEqual(["b"]);
  });
  it("searches subject and question, and filters the ball and the normalised priority", () => {
    const sort = { key: "number", direction: 1 } as const;
    expect(ids(filterRfis(rows, { ...NO_RFI_FILTER, search: " 철근 " }, sort, "me"))).toEqual(["b"]);
    expect(ids(filterRfis(rows, { ...NO_RFI_FILTER, ball: "mine" }, sort, "me"))).toEqual(["a"]);
    expect(ids(filterRfis(rows, { ...NO_RFI_FILTER, ball: "unassigned" }, sort, "me"))).toEqual(["b", "c"]);
    expect(ids(filterRfis(rows, { ...NO_RFI_FILTER, ball: "me" }, sort, "someone-else"))).toEqual(["a"]);
    expect(ids(filterRfis(rows, { ...NO_RFI_FILTER, priority: "normal" }, sort, "me"))).toEqual(["b"]);
  });
  it("sorts by rank with ties by number, the direction turning ties too", () => {
    expect(ids(filterRfis(rows, NO_RFI_FILTER, { key: "priority", direction: 1 }, "me"))).toEqual(["c", "b", "a"]);
    expect(ids(filterRfis(rows, NO_RFI_FILTER, { key: "due", direction: -1 }, "me"))).toEqual(["c", "b", "a"]);
    expect(nextSort({ key: "due", direction: 1 }, "due")).toEqual({ key: "due", direction: -1 });
    expect(nextSort({ key: "due", direction: -1 }, "status")).toEqual({ key: "status", direction: 1 });
  });
});

describe("conversion into an issue", () => {
  const answered = rfi({ status: "answered", chain_id: "c", sheet_id: "s" });
  it.each([
    ["answered, pinned, manager, issues loaded", answered, true, [], true],
    ["issues not loaded yet", answered, true, null, false],
    ["not a manager", answered, false, [], false],
    ["closed", { ...answered, status: "closed" }, true, [], false],
    ["not pinned", { ...answered, chain_id: null }, true, [], false],
    ["already converted", answered, true, [{ project_id: "p1", source_rfi_id: "r1" }], false],
    ["issues of another project loaded", answered, true, [{ project_id: "p2", source_rfi_id: null }], false],
  ] as const)("%s", (_name, row, canManage, issues, active) => {
    expect(canBridgeRfiToIssue({ rfi: row, canManage, issues })).toBe(active);
  });
});

describe("register", () => {
  it("writes labels, the unassigned ball and 없음 for no discipline, then the answer", () => {
    const csv = buildRfiRegisterCsv([rfi({ status: "answered", priority: "weird", answer: "D13, @150" })], "ko", () => "x");
    const [header, row] = csv.slice(1).split("\r\n");
    expect(header).toBe("번호,제목,상태,우선순위,Ball-in-court,공종,기한,등록일,공식 회신");
    expect(row).toMatch(/^1,기초,회신완료,일반,미지정,없음,,2026-12-0[12],"D13, @150"$/);
    expect(rfiRegisterFileName(new Date(2026, 11, 16))).toBe("RFI_20261216.csv");
  });
});

describe("RFI pins", () => {
  const pinnedOn = (chain: string, sheet: string, id: string) => rfi({ id, chain_id: chain, sheet_id: sheet, page_index: 0, pin_x: 1, pin_y: 2 });
  const rows = [pinnedOn("c1", "s1", "a"), pinnedOn("c1", "s2", "b"), pinnedOn("c2", "s3", "c"), rfi({ id: "d", chain_id: "c1", sheet_id: "s1" })];
  it("keeps pinned RFIs of the chain or the sheet, and every pinned one when neither is given", () => {
    expect(rfisPinnedOnSheet(rows, "c1", null).map((r) => r.id)).toEqual(["a", "b"]);
    expect(rfisPinnedOnSheet(rows, null, "s3").map((r) => r.id)).toEqual(["c"]);
    expect(rfisPinnedOnSheet(rows, "c2", "s1").map((r) => r.id)).toEqual(["a", "c"]);
    expect(rfisPinnedOnSheet(rows).map((r) => r.id)).toEqual(["a", "b", "c"]);
    expect(rfiPinsOfChain(rows, "c2")).toEqual([{ id: "c", number: 1, status: "open", pageIndex: 0, x: 1, y: 2 }]);
    expect(findRfiPin(rows, "d")).toBeNull();
  });
  it("colours pins by status, grey for anything else", () => {
    expect([rfiPinColor("open"), rfiPinColor("answered"), rfiPinColor("weird")]).toEqual(["#ef4444", "#3b82f6", "#6b7280"]);
    expect(rfiPinLabel({ number: 7 })).toBe("R7");
  });
});
