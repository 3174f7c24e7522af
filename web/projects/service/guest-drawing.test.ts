import { describe, expect, it } from "vitest";
import { guestDrawingFrom } from "./guest-drawing";

const bytes = new Blob([new Uint8Array([1, 2, 3])]);

describe("guest drawings", () => {
  it.each([
    ["pdf", "평면도", "평면도.pdf", "application/pdf"],
    ["jpg", "현장", "현장.jpg", "image/jpeg"],
    ["png", "", "drawing.png", "image/png"],
    ["webp", "x", "x.webp", "image/webp"],
    ["dxf", "배치도", "배치도.dxf", "application/octet-stream"],
    ["ifc", "모형", "모형.pdf", "application/pdf"],
    [undefined, "무제", "무제.pdf", "application/pdf"],
  ])("a %s file named %j is %s (%s)", (fileType, sheetName, name, type) => {
    const drawing = guestDrawingFrom({ fileType, sheetName }, bytes);
    expect([drawing.file.name, drawing.file.type]).toEqual([name, type]);
  });

  it("reads the markups as published, without author, with the page and review defaults", () => {
    const drawing = guestDrawingFrom(
      {
        projectName: "타워",
        pageCount: 3,
        markups: [{ ann_id: "a1", kind: "rect", payload: { geometry: { type: "rect", points: [{ x: 1, y: 2 }, { x: 3, y: 4 }] } }, layer: "default" }],
      },
      bytes,
    );
    expect([drawing.projectName, drawing.pageCount]).toEqual(["타워", 3]);
    expect(drawing.markups.map((m) => [m.id, m.pageIndex, m.reviewStatus, m.visibility, m.author])).toEqual([["a1", 0, "none", "published", undefined]]);
    expect(guestDrawingFrom({}, bytes)).toMatchObject({ projectName: "", sheetName: "", pageCount: 1, markups: [] });
  });
});
