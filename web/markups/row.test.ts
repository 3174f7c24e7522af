import { describe, expect, it } from "vitest";
import { markupFromJson, markupToJson } from "./json";
import { newMarkup, sortMarkups } from "./markup";
import { markupToRow, rowToMarkup, type MarkupRow } from "./row";
import { testMarkup } from "./testMarkup";

const baseRow: MarkupRow = {
  ann_id: "ann_1_x",
  kind: "rect",
  page_index: 2,
  layer: "구조",
  review_status: "approved",
  author: "user-1",
  visibility: "published",
  created_at: "2026-03-01T10:00:00.000Z",
  updated_at: "2026-03-02T10:00:00.000Z",
  payload: { type: "rect", source: "user", status: "active", geometry: { type: "rect", points: [{ x: 1, y: 2 }] }, style: { strokeColor: "#ff0000" } },
};

describe("newMarkup", () => {
  it("gives an ann_ id of the creation time and a base-36 suffix, and stamps both times", () => {
    const before = Date.now();
    const m = newMarkup({ type: "text", source: "user", status: "active", pageIndex: 0, geometry: { type: "point", points: [] }, style: {} });
    const [, ms, suffix] = /^ann_(\d+)_([0-9a-z]{1,7})$/.exec(m.id)!;
    expect(Number(ms)).toBeGreaterThanOrEqual(before);
    expect(suffix).toMatch(/^[0-9a-z]+$/);
    expect(m.createdAt.getTime()).toBe(Number(ms));
    expect(m.updatedAt).toEqual(m.createdAt);
  });
});

describe("rowToMarkup", () => {
  it("reads a complete row, with the row's columns over the payload's", () => {
    const m = rowToMarkup({
      ...baseRow,
      payload: {
        ...(baseRow.payload as object),
        author: "spoofed",
        visibility: "published",
        fileId: "f3",
        sheetId: "f3:9",
        createdByAgentId: "agent-x",
        createdAt: "1999-01-01T00:00:00Z",
        label: "벽체",
      },
    });
    expect(m).toMatchObject({ id: "ann_1_x", type: "rect", pageIndex: 2, layer: "구조", reviewStatus: "approved", author: "user-1", visibility: "published", label: "벽체" });
    expect(m.createdAt.toISOString()).toBe("2026-03-01T10:00:00.000Z");
    expect(m.updatedAt.toISOString()).toBe("2026-03-02T10:00:00.000Z");
    expect(m).not.toHaveProperty("fileId");
    expect(m).not.toHaveProperty("sheetId");
    expect(m).not.toHaveProperty("createdByAgentId");
  });

  it.each<[string, MarkupRow, Record<string, unknown>]>([
    ["review status reviseNeeded", { ...baseRow, review_status: "reviseNeeded" }, { reviewStatus: "reviseNeeded" }],
    ["unknown review status", { ...baseRow, review_status: "lost" }, { reviewStatus: "none" }],
    ["missing review status", { ...baseRow, review_status: undefined }, { reviewStatus: "none" }],
    ["visibility other than published", { ...baseRow, visibility: "team" }, { visibility: "private" }],
    ["page index as text", { ...baseRow, page_index: "3" }, { pageIndex: 0 }],
    ["type missing from payload", { ...baseRow, kind: "cloud", payload: { geometry: { type: "polygon", points: [] } } }, { type: "cloud" }],
    ["style as a list", { ...baseRow, payload: { ...(baseRow.payload as object), style: [1, 2] } }, { style: {} }],
    ["payload missing", { ...baseRow, payload: null }, { type: "rect", style: {}, geometry: { type: "point", points: [] }, source: "user", status: "active" }],
    ["agent column", { ...baseRow, created_by_agent_id: "agent-7" }, { createdByAgentId: "agent-7" }],
  ])("%s", (_name, row, expected) => {
    expect(rowToMarkup(row)).toMatchObject(expected);
  });

  it("gives every row geometry of its own and drops points that are not finite pairs", () => {
    const [a, b] = [rowToMarkup({ ...baseRow, payload: null }), rowToMarkup({ ...baseRow, payload: null })];
    a.geometry.points.push({ x: 1, y: 1 });
    expect(b.geometry.points).toEqual([]);
    const payload = { type: "rect", geometry: { type: "rect", points: [{ x: 1, y: 2 }] } };
    const read = rowToMarkup({ ...baseRow, payload });
    read.geometry.points[0]!.x = 99;
    expect(payload.geometry.points[0]!.x).toBe(1);
    for (const points of [[{ x: "1", y: 2 }], [{ x: 1, y: Number.NaN }], [null], "1,2"]) {
      expect(rowToMarkup({ ...baseRow, payload: { type: "rect", geometry: { type: "rect", points } } }).geometry).toEqual({ type: "point", points: [] });
    }
  });

  it("uses the current time for unreadable row times", () => {
    const before = Date.now();
    const m = rowToMarkup({ ...baseRow, created_at: "not a time", updated_at: undefined });
    expect(m.createdAt.getTime()).toBeGreaterThanOrEqual(before);
    expect(m.updatedAt.getTime()).toBeGreaterThanOrEqual(before);
  });
});

describe("markupToRow", () => {
  it("sends only client-owned columns and keeps backend-owned fields out of the payload", () => {
    const m = testMarkup({
      author: "user-1",
      visibility: "published",
      createdByAgentId: "agent-1",
      layer: "  ",
      reviewStatus: undefined,
      ...({ published_by: "user-2", published_at: "2026-01-01" } as object),
    });
    const row = markupToRow(m, "sheet-1", "project-1");
    expect(Object.keys(row).sort()).toEqual(["ann_id", "kind", "layer", "page_index", "payload", "project_id", "review_status", "sheet_id"]);
    expect(row).toMatchObject({ sheet_id: "sheet-1", project_id: "project-1", ann_id: m.id, kind: "rect", page_index: 0, layer: "기본", review_status: "none" });
    for (const key of ["author", "visibility", "published_by", "published_at", "createdByAgentId"]) expect(row.payload).not.toHaveProperty(key);
    expect(row.payload.createdAt).toBe("2026-01-01T00:00:00.000Z");
    expect(row.payload.style).toEqual({});
  });

  it("writes the default layer for a received markup whose layer is not text", () => {
    const received = markupFromJson({ ...markupToJson(testMarkup()), layer: 7 })!;
    expect(markupToRow(received, "s", "p").layer).toBe("기본");
  });

  it("round-trips through a row", () => {
    const m = testMarkup({ label: "문", layer: "건축", reviewStatus: "completed", zOrder: 3, payload: { kind: "ks-symbol", symbolId: "door" } });
    const row = markupToRow(m, "s", "p");
    const back = rowToMarkup({ ...row, created_at: m.createdAt.toISOString(), updated_at: m.updatedAt.toISOString() });
    expect(back).toEqual({ ...m, visibility: "private" });
  });
});

describe("markupFromJson", () => {
  const good = markupToJson(testMarkup({ geometry: { type: "line", points: [{ x: 0, y: 0 }, { x: 5, y: 5 }] } }));

  it("accepts a valid record and restores its times", () => {
    const m = markupFromJson({ ...good, style: [] })!;
    expect(m.createdAt).toBeInstanceOf(Date);
    expect(m.createdAt.toISOString()).toBe("2026-01-01T00:00:00.000Z");
    expect(m.style).toEqual({});
  });

  it.each([
    ["no id", { ...good, id: 5 }],
    ["no type", { ...good, type: undefined }],
    ["page index as text", { ...good, pageIndex: "0" }],
    ["page index missing", { ...good, pageIndex: null }],
    ["no points", { ...good, geometry: { type: "rect" } }],
    ["a point without y", { ...good, geometry: { type: "line", points: [{ x: 1 }] } }],
    ["a non-finite point", { ...good, geometry: { type: "line", points: [{ x: 1, y: "2" }] } }],
    ["not a record", "ann_1"],
  ])("drops a record with %s", (_name, value) => {
    expect(markupFromJson(value)).toBeNull();
  });
});

describe("sortMarkups", () => {
  it("orders by z-order, then creation time, then id", () => {
    const t = (iso: string) => new Date(iso);
    const list = [
      testMarkup({ id: "c", zOrder: 1, createdAt: t("2026-01-01") }),
      testMarkup({ id: "b", zOrder: NaN, createdAt: t("2026-01-02") }),
      testMarkup({ id: "a2", createdAt: t("2026-01-02") }),
      testMarkup({ id: "a1", createdAt: t("2026-01-02") }),
      testMarkup({ id: "z", zOrder: -1, createdAt: t("2026-05-01") }),
      testMarkup({ id: "early", createdAt: "2025-12-31T00:00:00Z" as unknown as Date }),
    ];
    expect(sortMarkups(list).map((m) => m.id)).toEqual(["z", "early", "a1", "a2", "b", "c"]);
    expect(list[0]!.id).toBe("c");
  });
});
