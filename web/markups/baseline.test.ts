import { describe, expect, it } from "vitest";
import { baselineEntries, baselineFromEntries, buildMarkupBaseline, diffAgainstBaseline, flushDiff, markupsDifferFromBaseline } from "./baseline";

const at = (id: string, ms: number) => ({ id, updatedAt: new Date(ms) });

describe("markup baseline", () => {
  const base = buildMarkupBaseline([at("a", 1), at("b", 2)]);

  it("finds changed, new and deleted markups", () => {
    const diff = diffAgainstBaseline([at("a", 1), at("b", 3), at("c", 4)], base);
    expect(diff.upserts.map((m) => m.id)).toEqual(["b", "c"]);
    expect(diffAgainstBaseline([at("a", 1)], base).deletes).toEqual(["b"]);
  });

  it.each([
    [[at("a", 1), at("b", 2)], false],
    [[at("a", 1)], true],
    [[at("a", 1), at("c", 2)], true],
    [[at("a", 1), at("b", 5)], true],
  ])("differs from the baseline (%#)", (markups, differs) => {
    expect(markupsDifferFromBaseline(markups, base)).toBe(differs);
  });

  it("flushes tombstones once, never for a markup that is back", () => {
    expect(flushDiff([at("a", 1)], base, ["x", "a", "x", "b"]).deletes).toEqual(["x", "b"]);
    expect(baselineFromEntries(baselineEntries(base))).toEqual(base);
    expect(baselineFromEntries(undefined).size).toBe(0);
  });
});
