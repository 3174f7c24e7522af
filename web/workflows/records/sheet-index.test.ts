import { describe, expect, it } from "vitest";
import type { SheetView } from "../../projects/service";
import { buildSheetIndex, sheetOfRecord } from "./sheet-index";

const head = { id: "v2", sheetNo: "A-101", code: "A-101", name: "1층 평면도" } as SheetView;
const other = { id: "b1", sheetNo: null, code: "", name: "배치도" } as SheetView;
const index = buildSheetIndex([head, other], [
  { id: "v1", sheet_no: "A-101" },
  { id: "v2", sheet_no: "A-101" },
  { id: "gone", sheet_no: "X-9" },
]);

describe("the drawing a record is pinned on", () => {
  it.each<[string, { sheet_id: string | null; chain_id: string | null }, SheetView | null]>([
    ["the current version itself", { sheet_id: "v2", chain_id: "v1" }, head],
    ["a superseded version opens the chain's current one", { sheet_id: "v1", chain_id: "v1" }, head],
    ["by its chain when its own version row is gone", { sheet_id: "deleted", chain_id: "v1" }, head],
    ["a sheet without a number", { sheet_id: "b1", chain_id: "b1" }, other],
    ["none when the chain left the project", { sheet_id: "gone", chain_id: "gone" }, null],
    ["none when not pinned", { sheet_id: null, chain_id: null }, null],
  ])("%s", (_case, record, expected) => {
    expect(sheetOfRecord(record, index)).toBe(expected);
  });
});
