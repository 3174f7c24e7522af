import { describe, expect, it } from "vitest";
import type { Markup, Point } from "../../markups/markup";
import { testMarkup } from "../../markups/testMarkup";
import { RegionEngine } from "../region/regionEngine";
import { pageImageOfRows } from "../region/testImage";
import { snapPoint, snapToMarkupVertices } from "./snapPoint";

const zoom = 2;
const transform = {
  pdfToScreen: (p: Point) => ({ x: p.x * zoom, y: p.y * zoom }),
  screenToPdf: (p: Point) => ({ x: p.x / zoom, y: p.y / zoom }),
};
const line = (id: string, points: Point[], fields: Partial<Markup> = {}) =>
  testMarkup({ id, type: "polyline", geometry: { type: "line", points }, ...fields });

describe("markup vertex snap", () => {
  it.each([
    ["exactly 10 px away", { x: 110, y: 100 }, { x: 100, y: 100 }],
    ["10.5 px away", { x: 110.5, y: 100 }, null],
  ])("snaps a vertex %s", (_name, pointer, expected) => {
    const annotations = [line("a", [{ x: 50, y: 50 }, { x: 200, y: 200 }])];
    expect(snapToMarkupVertices(pointer, { annotations, ...transform }).snapPoint).toEqual(expected);
  });

  it("gives a tie to the later vertex and skips rejected and excluded markups", () => {
    const annotations = [
      line("first", [{ x: 45, y: 50 }]),
      line("second", [{ x: 55, y: 50 }]),
      line("rejected", [{ x: 50, y: 50 }], { status: "rejected" }),
      line("excluded", [{ x: 50, y: 51 }]),
    ];
    const result = snapToMarkupVertices({ x: 100, y: 100 }, { annotations, ...transform, excludeId: "excluded" });
    expect(result).toEqual({ point: { x: 110, y: 100 }, snapPoint: { x: 110, y: 100 }, snapKind: "markup" });
  });

  it("never bends a snapped point to 45°, but bends a free one", () => {
    const annotations = [line("a", [{ x: 52, y: 10 }])];
    const options = { annotations, ...transform, shift: true, from: { x: 0, y: 0 } };
    expect(snapPoint({ x: 100, y: 22 }, options).point).toEqual({ x: 104, y: 20 });
    const free = snapPoint({ x: 100, y: 90 }, options).point;
    expect(free.x).toBeCloseTo(free.y);
  });

  it("reuses the vertices of one markup list and rebuilds them for the next", () => {
    const first = [line("a", [{ x: 50, y: 50 }])];
    expect(snapToMarkupVertices({ x: 100, y: 100 }, { annotations: first, ...transform }).snapKind).toBe("markup");
    const next = [line("a", [{ x: 80, y: 80 }])];
    expect(snapToMarkupVertices({ x: 100, y: 100 }, { annotations: next, ...transform }).snapKind).toBeNull();
  });
});

describe("content snap through snapPoint", () => {
  it("snaps to the drawing's corner in page units and prefers markup vertices", async () => {
    const engine = await RegionEngine.create();
    const image = pageImageOfRows(engine, ["..........", ".#######..", ".#........", ".#........", ".#........", ".#........"]);
    // Image pixels per page unit 1; the corner pixel (1, 1) covers page 1–2, its centre is
    // page (1.5, 1.5), screen (3, 3) at zoom 2.
    const content = { image, scale: 1, threshold: 128 };
    expect(snapPoint({ x: 5, y: 5 }, { annotations: [], ...transform, content })).toEqual({
      point: { x: 3, y: 3 },
      snapPoint: { x: 3, y: 3 },
      snapKind: "corner",
    });
    const annotations = [line("a", [{ x: 3, y: 3 }])];
    expect(snapPoint({ x: 5, y: 5 }, { annotations, ...transform, content }).snapKind).toBe("markup");
  });
});
