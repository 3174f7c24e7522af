import { describe, expect, it } from "vitest";
import {
  cloudCandidates,
  earlierVersions,
  firstMarkNumber,
  isAlreadyApplied,
  markCandidates,
  nextRevisionNumber,
  stepsToPlay,
  timelapseSteps,
} from "./compare-model";

const v = (versionNo: number, stored = true, fileType: string | null = "pdf") => ({
  id: `s${versionNo}`, versionNo, storagePath: stored ? `p/${versionNo}.pdf` : null, fileType,
});

describe("versions of a chain", () => {
  it("offers readable earlier versions newest first and counts the skipped, with one step over the gap", () => {
    const chain = [v(1), v(2, false), v(3)];
    const choice = earlierVersions(chain, "s3");
    expect([choice.candidates.map((c) => c.versionNo), choice.skipped]).toEqual([[1], 1]);
    const steps = timelapseSteps(chain);
    expect(steps.map((s) => [s.from.versionNo, s.to.versionNo, s.skippedBetween])).toEqual([[1, 3, 1]]);
    expect(earlierVersions(chain, "gone").current).toBeNull();
    expect(earlierVersions([v(1, true, "jpg"), v(2)], "s2")).toMatchObject({ candidates: [], skipped: 1 });
  });

  it("plays the last 7 of 9 steps of 10 readable versions", () => {
    const chain = Array.from({ length: 10 }, (_, i) => v(10 - i));
    const { play, leftOut } = stepsToPlay(timelapseSteps(chain));
    expect([play[0]!.from.versionNo, play[6]!.to.versionNo, play.length, leftOut]).toEqual([3, 10, 7, 2]);
  });
});

describe("candidates from changed regions", () => {
  const map = { scaleX: 2, scaleY: 2, pageWidth: 100, pageHeight: 50 };

  it("pads clouds by 8 raster pixels and clamps them to the page", () => {
    const [cloud] = cloudCandidates([{ x: 4, y: 10, w: 20, h: 100 }], map, "f0", 2);
    expect(cloud!.geometry.points).toEqual([{ x: 0, y: 1 }, { x: 16, y: 1 }, { x: 16, y: 50 }, { x: 0, y: 50 }]);
    expect(cloud).toMatchObject({ type: "cloud", source: "ai", status: "pending", sheetId: "f0:2", style: { strokeColor: "#f97316" } });
  });

  it("numbers marks after the sheet's highest R and after marks already added", () => {
    expect(nextRevisionNumber(["R4", "R10x", "r7", undefined, "R2"])).toBe(5);
    expect(firstMarkNumber(5, 0)).toBe(5);
    expect(firstMarkNumber(Number.NaN, 2)).toBe(3);
    expect(firstMarkNumber(0.5, 0)).toBe(1);
    const marks = markCandidates([{ x: 40, y: 40, w: 4, h: 4 }, { x: 2, y: 2, w: 1, h: 1 }], map, "f0", 0, 5);
    expect(marks.map((m) => [m.label, m.geometry.points[0]])).toEqual([["R5", { x: 13, y: 13 }], ["R6", { x: 0, y: 0 }]]);
  });

  it("keeps a kind applied until its pending candidates were handled", () => {
    expect(isAlreadyApplied(undefined, 3)).toBe(false);
    expect(isAlreadyApplied(3, 3)).toBe(true);
    expect(isAlreadyApplied(3, null)).toBe(true);
    expect(isAlreadyApplied(3, 2)).toBe(false);
  });
});
