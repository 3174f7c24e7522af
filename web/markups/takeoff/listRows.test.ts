import { describe, expect, it } from "vitest";
import { testMarkup } from "../testMarkup";
import { authorColor, authorName } from "./authors";
import {
  NO_FILTERS,
  checkedReviewStatus,
  editTargets,
  filterTakeoffRows,
  nextReviewStatus,
  nextSort,
  nextStatus,
  parseUnitPrice,
  scopedMarkups,
  sortTakeoffRows,
  type TakeoffSort,
} from "./listRows";
import { groupTakeoffRows, takeoffSubtotal } from "./subtotal";
import { testRow } from "./testRow";

// An independent 32-bit reference, so an overflow slip in the fast version shows.
function referenceAuthorIndex(id: string): number {
  let h = 0n;
  for (const unit of Array.from({ length: id.length }, (_, i) => BigInt(id.charCodeAt(i)))) h = BigInt.asIntN(32, h * 31n + unit);
  return Number((h < 0n ? -h : h) % 10n);
}

describe("authors", () => {
  it("colours ids like the other clients and has a colour for no author", () => {
    const palette = ["#2d6bff", "#e08600", "#0e9f6e", "#e5484d", "#8b5cf6", "#0891b2", "#d6409f", "#65a30d", "#ea580c", "#475569"];
    for (const id of ["a", "3f2b9c1e-8d2a-4c55-9e0f-71b2a6c4d9e8", "김철수", "zzzzzzzzzzzzzzzzzzzzzz"]) {
      expect(authorColor(id)).toBe(palette[referenceAuthorIndex(id)]);
    }
    expect(authorColor("a")).toBe("#65a30d");
    expect([authorColor(null), authorColor("")]).toEqual(["#9aa0a8", "#9aa0a8"]);
  });

  it("names an author by the known name, else the id's first 8 characters, else a dash", () => {
    const names = { u1: "김철수" };
    expect([authorName("u1", names), authorName("abcdef1234", names), authorName(null, names)]).toEqual(["김철수", "abcdef12", "—"]);
  });
});

describe("subtotals and groups", () => {
  const rows = [
    testRow({ id: "a", subject: "벽체", measureKind: "area", measureValue: 2.5, amount: 1000 }),
    testRow({ id: "b", subject: "창호", measureKind: "count", measureValue: 1, amount: null }),
    testRow({ id: "c", subject: "벽체", measureKind: "length", measureValue: 4, amount: null }),
    testRow({ id: "d", subject: "창호", measureKind: "area", measureValue: null, amount: null }),
  ];

  it("sums each kind apart and notes whether any amount was there", () => {
    expect(takeoffSubtotal(rows)).toEqual({ area: 2.5, length: 4, count: 1, amount: 1000, rowCount: 4, hasAmount: true });
    expect(takeoffSubtotal(rows.slice(1)).hasAmount).toBe(false);
  });

  it("groups in first-appearance order", () => {
    const groups = groupTakeoffRows(rows);
    expect(groups.map((g) => [g.subject, g.rows.map((r) => r.id), g.subtotal.rowCount])).toEqual([
      ["벽체", ["a", "c"], 2],
      ["창호", ["b", "d"], 2],
    ]);
  });
});

describe("sorting", () => {
  const rows = [
    testRow({ id: "r1", index: 1, subject: "벽10", amount: 50, reviewStatus: "approved", pageIndex: 1 }),
    testRow({ id: "r2", index: 2, subject: "벽2", amount: null, reviewStatus: "none", pageIndex: 0 }),
    testRow({ id: "r3", index: 3, subject: "벽2", amount: 900, reviewStatus: "inReview", pageIndex: 1 }),
    testRow({ id: "r4", index: 4, subject: "Ａ", amount: 50, reviewStatus: "reviseNeeded", pageIndex: 0 }),
  ];
  const order = (sort: TakeoffSort) => sortTakeoffRows(rows, sort).map((r) => r.id);

  it.each<[TakeoffSort, string[]]>([
    [{ key: "amount", direction: 1 }, ["r1", "r4", "r3", "r2"]],
    [{ key: "amount", direction: -1 }, ["r3", "r1", "r4", "r2"]],
    // Korean collation puts Hangul before Latin and reads digits as numbers.
    [{ key: "subject", direction: 1 }, ["r2", "r3", "r1", "r4"]],
    [{ key: "subject", direction: -1 }, ["r4", "r1", "r2", "r3"]],
    [{ key: "review", direction: 1 }, ["r2", "r3", "r1", "r4"]],
    [{ key: "page", direction: -1 }, ["r1", "r3", "r2", "r4"]],
    [{ key: "index", direction: -1 }, ["r4", "r3", "r2", "r1"]],
  ])("%j gives %j (empty values last, ties by ascending index)", (sort, ids) => {
    expect(order(sort)).toEqual(ids);
  });

  it("flips the sorted column and starts another one ascending", () => {
    expect(nextSort({ key: "amount", direction: 1 }, "amount")).toEqual({ key: "amount", direction: -1 });
    expect(nextSort({ key: "amount", direction: -1 }, "page")).toEqual({ key: "page", direction: 1 });
  });
});

describe("filters and scope", () => {
  const rows = [
    testRow({ id: "mine", kind: "area", source: "user", visibility: "private", author: "me", label: "Slab A", layer: "구조" }),
    testRow({ id: "legacy", kind: "area", source: "user", visibility: "private", author: null, subject: "바닥 슬래브" }),
    testRow({ id: "theirs", kind: "count", source: "collab", visibility: "private", author: "other" }),
    testRow({ id: "pub", kind: "text", source: "ai", visibility: "published", author: "other", status: "pending" }),
  ];
  const ids = (f: Partial<typeof NO_FILTERS>, server = true) =>
    filterTakeoffRows(rows, { ...NO_FILTERS, ...f }, server, "me").map((r) => r.id);

  it.each<[Partial<typeof NO_FILTERS>, string[]]>([
    [{}, ["mine", "legacy", "theirs", "pub"]],
    [{ kinds: new Set(["area", "text"]) }, ["mine", "legacy", "pub"]],
    [{ kinds: new Set(["area"]), sources: new Set(["ai"]) }, []],
    [{ visibility: "mine" }, ["mine", "legacy"]],
    [{ visibility: "published" }, ["pub"]],
    [{ author: "other", status: "pending" }, ["pub"]],
    [{ layer: "구조" }, ["mine"]],
    [{ query: "  SLAB " }, ["mine"]],
    [{ query: "슬래브" }, ["legacy"]],
  ])("%j keeps %j", (filters, kept) => {
    expect(ids(filters)).toEqual(kept);
  });

  it("ignores visibility and author outside server mode", () => {
    expect(ids({ visibility: "published", author: "other" }, false)).toHaveLength(4);
  });

  it("keeps the current page of the current file, an unfiled markup counting as f0", () => {
    const markups = [
      testMarkup({ id: "p0", pageIndex: 0 }),
      testMarkup({ id: "p0f1", pageIndex: 0, fileId: "f1" }),
      testMarkup({ id: "p1", pageIndex: 1, fileId: "f0" }),
    ];
    expect(scopedMarkups(markups, "current", 0, "f0").map((m) => m.id)).toEqual(["p0"]);
    expect(scopedMarkups(markups, "current", 0, "f1").map((m) => m.id)).toEqual(["p0f1"]);
    expect(scopedMarkups(markups, "current", null, "f0")).toHaveLength(3);
    expect(scopedMarkups(markups, "all", 0, "f0")).toHaveLength(3);
  });
});

describe("edits and cycles", () => {
  it.each<[string, { price: number | null } | null]>([
    ["₩ 12,500", { price: 12500 }],
    [" 1 200.5 ", { price: 1200.5 }],
    ["0", { price: 0 }],
    ["", { price: null }],
    ["   ", { price: null }],
    ["-5", null],
    ["abc", null],
    ["₩", null],
    ["1e3", null],
    ["Infinity", null],
  ])("unit price %j reads %j", (text, result) => {
    expect(parseUnitPrice(text)).toEqual(result);
  });

  it("cycles statuses and review statuses round", () => {
    expect(["active", "pending", "accepted", "edited", "rejected"].map((s) => nextStatus(s as never))).toEqual([
      "pending",
      "accepted",
      "edited",
      "rejected",
      "active",
    ]);
    expect(nextReviewStatus("none")).toBe("inReview");
    expect(nextReviewStatus("reviseNeeded")).toBe("none");
    expect(["none", "completed", "approved", "rejected"].map((s) => checkedReviewStatus(s as never))).toEqual([
      "completed",
      "none",
      "none",
      "completed",
    ]);
  });

  it("applies an edit to the whole selection only when the row is part of it", () => {
    expect(editTargets("a", new Set(["a", "b"]))).toEqual(["a", "b"]);
    expect(editTargets("c", new Set(["a", "b"]))).toEqual(["c"]);
    expect(editTargets("a", new Set(["a"]))).toEqual(["a"]);
  });
});
