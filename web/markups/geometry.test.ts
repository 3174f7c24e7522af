import { describe, expect, it } from "vitest";
import { arrowHeadPoints, boundingBox, cloudPath, polygonPath } from "./geometry";
import { flattenSvgPath, flattenSvgSubpaths, symbolStrokes } from "./svgSymbol";
import { rectPoints } from "./testMarkup";

describe("path builders", () => {
  it("writes integers as integers and other numbers with three decimals", () => {
    expect(polygonPath([{ x: 0, y: 0 }, { x: 1.5, y: 2 }])).toBe("M 0 0 L 1.500 2 Z");
    expect(polygonPath([{ x: 0, y: 0 }])).toBe("");
  });

  it("makes 6 outward scallops per edge of a 100 × 100 square", () => {
    const path = cloudPath(rectPoints(0, 0, 100, 100));
    const arcs = path.match(/A [^A-Z]+/g)!;
    expect(arcs).toHaveLength(24);
    expect(path.startsWith("M 0 0 A 8.333 8.333 0 0 1 16.667 0 ")).toBe(true);
    expect(path.endsWith(" Z")).toBe(true);
    // The same sweep on every edge of a convex outline means every scallop bulges outwards.
    expect(new Set(arcs.map((a) => a.split(" ")[5]))).toEqual(new Set(["1"]));
    expect(cloudPath([{ x: 1, y: 1 }])).toBe("");
  });

  it("flips the sweep on the concave edge of a notched outline", () => {
    const notched = [{ x: 0, y: 0 }, { x: 100, y: 0 }, { x: 100, y: 100 }, { x: 50, y: 20 }, { x: 0, y: 100 }];
    const sweeps = cloudPath(notched).match(/A [^A-Z]+/g)!.map((a) => a.split(" ")[5]);
    expect(new Set(sweeps)).toEqual(new Set(["0", "1"]));
  });

  it("places an arrow head at the tip with its base size back along the line", () => {
    const [tip, left, right] = arrowHeadPoints({ x: 0, y: 0 }, { x: 20, y: 0 }, 10);
    expect(tip).toEqual({ x: 20, y: 0 });
    expect(left).toEqual({ x: 10, y: 5 });
    expect(right).toEqual({ x: 10, y: -5 });
    expect(arrowHeadPoints({ x: 3, y: 3 }, { x: 3, y: 3 })[0]).toEqual({ x: 3, y: 3 });
  });

  it("boxes any points", () => {
    expect(boundingBox([{ x: 5, y: 9 }, { x: -1, y: 3 }, { x: 2, y: 4 }])).toEqual({ x: -1, y: 3, w: 6, h: 6 });
  });
});

describe("flattenSvgPath", () => {
  it("follows absolute and relative lines and closes to the start", () => {
    expect(flattenSvgPath("M10 10 l 5 0 v5 H0 z")).toEqual([
      { x: 10, y: 10 },
      { x: 15, y: 10 },
      { x: 15, y: 15 },
      { x: 0, y: 15 },
      { x: 10, y: 10 },
    ]);
    expect(flattenSvgPath("m1 1 2 2 3 3")).toEqual([{ x: 1, y: 1 }, { x: 3, y: 3 }, { x: 6, y: 6 }]);
  });

  it("samples an arc in 16 points on its circle and ends exactly at its end point", () => {
    const points = flattenSvgPath("M0 50 A50 50 0 0 1 100 50");
    expect(points).toHaveLength(17);
    for (const p of points) expect(Math.hypot(p.x - 50, p.y - 50)).toBeCloseTo(50);
    expect(points[8]!.x).toBeCloseTo(50);
    expect(points[8]!.y).toBeCloseTo(0); // sweep 1 runs through the top in SVG's y-down space
    expect(points[16]!.x).toBeCloseTo(100);
    // Radii too small for the chord are scaled up; a zero radius is a straight step.
    const scaledUp = flattenSvgPath("M0 0 A1 1 0 0 1 10 0")[8]!;
    expect(Math.hypot(scaledUp.x - 5, scaledUp.y)).toBeCloseTo(5);
    expect(flattenSvgPath("M0 0 A0 5 0 0 1 10 0")).toEqual([{ x: 0, y: 0 }, { x: 10, y: 0 }]);
  });

  it("skips the numbers of curve commands", () => {
    expect(flattenSvgPath("M0 0 C 1 1 2 2 3 3 L 5 5")).toEqual([{ x: 0, y: 0 }, { x: 5, y: 5 }]);
  });

  it("keeps separate subpaths apart", () => {
    expect(flattenSvgSubpaths("M0 0 L10 0 M0 10 L10 10")).toEqual([
      [{ x: 0, y: 0 }, { x: 10, y: 0 }],
      [{ x: 0, y: 10 }, { x: 10, y: 10 }],
    ]);
  });
});

describe("symbolStrokes", () => {
  const box = rectPoints(100, 200, 50, 20);

  it("maps lines, rects and paths from the 100 × 100 design box onto the markup", () => {
    const body = `<line x1="0" y1="0" x2="100" y2="100" stroke-width="2"/><circle cx="5" cy="5" r="5"/>
      <rect x="0" y="0" width="50" height="50"/><path d="M0 100 L100 100"/><line x1="1" y1="2"/>`;
    const strokes = symbolStrokes(body, box);
    expect(strokes).toHaveLength(1 + 4 + 1);
    expect(strokes[0]).toEqual({ from: { x: 100, y: 200 }, to: { x: 150, y: 220 }, width: 2 * (70 / 200) });
    expect(strokes[1]).toMatchObject({ from: { x: 100, y: 200 }, to: { x: 125, y: 200 }, width: 70 / 200 });
    expect(strokes[5]).toMatchObject({ from: { x: 100, y: 220 }, to: { x: 150, y: 220 } });
  });

  it("does not join the separate strokes of one path", () => {
    const strokes = symbolStrokes('<path d="M0 0 L100 0 M0 100 L100 100"/>', rectPoints(0, 0, 100, 100));
    expect(strokes.map((s) => [s.from, s.to])).toEqual([
      [{ x: 0, y: 0 }, { x: 100, y: 0 }],
      [{ x: 0, y: 100 }, { x: 100, y: 100 }],
    ]);
  });

  it("needs two points", () => {
    expect(symbolStrokes("<line x1='0' y1='0' x2='1' y2='1'/>", [{ x: 0, y: 0 }])).toEqual([]);
  });
});
