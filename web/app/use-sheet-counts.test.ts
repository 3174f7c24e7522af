import { describe, expect, it } from "vitest";
import type { ProjectView, SheetView } from "../projects/service";
import { withSheetMarkupCount } from "./use-sheet-counts";

const sheet = (id: string, markups: number) => ({ id, markups }) as SheetView;
const project = (id: string, sheets: SheetView[]) => ({ id, sheets }) as ProjectView;

describe("live sheet markup counts", () => {
  it("replace the count of the matching sheet only, and leave the list alone when nothing changes", () => {
    const list = [project("p1", [sheet("s1", 2), sheet("s2", 0)]), project("p2", [sheet("s1", 9)])];
    const next = withSheetMarkupCount(list, "p1", "s1", 5);
    expect(next.map((p) => p.sheets.map((s) => s.markups))).toEqual([[5, 0], [9]]);
    expect(next[1]).toBe(list[1]);
    expect(withSheetMarkupCount(next, "p1", "s1", 5)).toBe(next);
    expect(withSheetMarkupCount(list, "p1", "gone", 1)).toBe(list);
  });
});
