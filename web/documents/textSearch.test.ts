import { describe, expect, it } from "vitest";
import { buildSnippet, buildTextIndex, extractDocumentText, findMatches, searchPageText, searchPages, searchTextIndex, totalMatches } from "./textSearch";

describe("text search", () => {
  it("trims the query, folds white space and case", () => {
    const result = searchPageText(4, "A  wall\nand WALL", " Wall ");
    expect(result).toEqual({
      pageIndex: 4,
      count: 2,
      snippets: [
        { before: "A ", match: "wall", after: " and WALL" },
        { before: "A wall and ", match: "WALL", after: "" },
      ],
    });
  });

  it("never overlaps matches and respects case when asked", () => {
    expect(findMatches("aaaa", "aa")).toEqual([0, 2]);
    expect(findMatches("Aa aA", "aa", false)).toEqual([]);
    expect(findMatches("abc", "")).toEqual([]);
  });

  it("marks cut context with an ellipsis on the cut side only", () => {
    const text = "0123456789match0123456789";
    expect(buildSnippet(text, 10, 5, 3)).toEqual({ before: "\u2026789", match: "match", after: "012\u2026" });
    expect(buildSnippet(text, 10, 5, 10)).toEqual({ before: "0123456789", match: "match", after: "0123456789" });
  });

  it("limits snippets, skips pages without matches and sums counts", () => {
    const results = searchPages(["도면 도면 도면", "", "  ", "평면도 도면"], "도면", { maxSnippets: 1 });
    expect(results.map((r) => [r.pageIndex, r.count, r.snippets.length])).toEqual([
      [0, 3, 1],
      [3, 1, 1],
    ]);
    expect(totalMatches(results)).toBe(4);
    expect(searchPageText(0, "text", "   ")).toBeNull();
  });

  it("extracts every page, an unreadable one as empty text", () => {
    const doc = {
      pageCount: 3,
      getText: (i: number) => {
        if (i === 1) throw new Error("broken page");
        return `page ${i}`;
      },
    };
    expect(extractDocumentText(doc)).toEqual(["page 0", "", "page 2"]);
  });

  it("builds the index once, one page per turn, and gives it up when the document is replaced", async () => {
    const reads: number[] = [];
    const doc = {
      pageCount: 3,
      getText(i: number) {
        reads.push(i);
        if (i === 1) throw new Error("unreadable");
        return i === 0 ? "평면도\n  벽체  " : "벽체 상세";
      },
    };
    let turns = 0;
    const index = await buildTextIndex(doc, () => true, async () => void turns++);
    expect([index, turns]).toEqual([["평면도 벽체", "", "벽체 상세"], 3]);
    for (const query of ["벽체", "상세", "평면"]) searchTextIndex(index!, query);
    expect(reads).toEqual([0, 1, 2]);
    expect(searchTextIndex(index!, " 벽체 ").map((r) => [r.pageIndex, r.count])).toEqual([[0, 1], [2, 1]]);

    let live = true;
    const abandoned = buildTextIndex(doc, () => live, async () => {
      if (reads.length === 4) live = false;
    });
    expect(await abandoned).toBeNull();
    expect(reads).toHaveLength(4);
  });
});
