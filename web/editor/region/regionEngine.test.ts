import { beforeAll, describe, expect, it } from "vitest";
import { polygonArea } from "../../markups/measurement";
import { snapToContent } from "../snap/contentSnap";
import {
  detectRegionPolygon,
  fillPixelCap,
  floodFillRegion,
  RegionEngine,
  simplifyClosedRing,
  traceMooreContour,
} from "./regionEngine";
import { pageImageOfRows, regionCases, rgbaOfRows } from "./testImage";

// The same text-row cases the native tests read: both builds must give these answers.

let engine: RegionEngine;
beforeAll(async () => {
  engine = await RegionEngine.create();
});

const xy = (list: number[][]) => list.map(([x, y]) => ({ x: x!, y: y! }));

describe("region engine through WebAssembly", () => {
  it("warms up for a page without touching a page image already in place", async () => {
    const fresh = await RegionEngine.create();
    fresh.warmUp(300, 200);
    const image = fresh.createPageImage(2, 1);
    image.writeBand(new Uint8ClampedArray([255, 255, 255, 255, 0, 0, 0, 255]), 0, 1);
    fresh.warmUp(300, 200);
    expect([...image.pixels]).toEqual([255, 1]);
    fresh.dispose();
  });

  it.each(regionCases.values)("page image value: $name", ({ rgba, value }) => {
    const image = engine.createPageImage(1, 1);
    image.writeBand(new Uint8ClampedArray(rgba), 0, 1);
    expect(image.pixels[0]).toBe(value);
  });

  it.each(regionCases.fill)("fill: $name", (c) => {
    const image = pageImageOfRows(engine, c.rows);
    const options = "options" in c ? c.options : {};
    const region = detectRegionPolygon(image, { x: c.seed[0]!, y: c.seed[1]! }, { ...options, simplifyEpsilon: 2 });
    const e = c.expect as Record<string, unknown>;
    expect(region.escaped).toBe(e.escaped);
    expect(region.seedOnWall).toBe(e.seedOnWall);
    if ("filled" in e) expect(region.filledPixels).toBe(e.filled);
    if ("bbox" in e) expect(Object.values(region.bbox)).toEqual(e.bbox);
    if ("polygon" in e) {
      const polygon = e.polygon as number[][];
      expect(region.pixelPolygon).toEqual(polygon.length ? xy(polygon) : null);
    }
    if ("area" in e) expect(polygonArea(region.pixelPolygon!)).toBe(e.area);
  });

  it.each(regionCases.trace)("trace: $name", (c) => {
    const width = c.mask[0]!.length;
    const mask = new Uint8Array(c.mask.flatMap((row) => [...row].map((ch) => (ch === "x" ? 1 : 0))));
    const box = { minX: 0, minY: 0, maxX: width - 1, maxY: c.mask.length - 1 };
    expect(traceMooreContour(engine, mask, width, c.mask.length, box)).toEqual(xy(c.expect));
  });

  it.each(regionCases.snap)("content snap: $name", (c) => {
    const image = pageImageOfRows(engine, c.rows);
    const found = snapToContent(image, { x: c.point[0]!, y: c.point[1]! }, { scale: 1, threshold: 128 });
    if (c.expect === null) expect(found).toBeNull();
    else expect(found && { kind: found.kind, at: [found.point.x, found.point.y] }).toEqual(c.expect);
  });

  it("returns the fill mask beside its summary", () => {
    const image = pageImageOfRows(engine, ["#####", "#...#", "#####"]);
    const fill = floodFillRegion(image, { x: 2, y: 1 });
    expect([...fill.mask]).toEqual([0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0]);
    expect(fill.filledPixels).toBe(3);
  });

  it("simplifies a ring to its corners", () => {
    const ring = xy([[0, 0], [5, 0], [10, 0], [10, 5], [10, 10], [5, 10], [0, 10], [0, 5]]);
    expect(simplifyClosedRing(engine, ring, 1)).toEqual(xy([[0, 0], [10, 0], [10, 10], [0, 10]]));
  });

  it("refuses a band that does not fit and a replaced page image", () => {
    const image = engine.createPageImage(3, 2);
    expect(() => image.writeBand(rgbaOfRows(["..."]), 1, 2)).toThrow("band outside");
    engine.createPageImage(2, 2);
    expect(() => image.pixels).toThrow("page image replaced");
  });

  it("gives each engine its own memory", async () => {
    const other = await RegionEngine.create();
    const a = pageImageOfRows(engine, ["##", "##"]);
    pageImageOfRows(other, ["..", ".."]);
    expect([...a.pixels]).toEqual([1, 1, 1, 1]);
  });

  it.each([
    [1, 4_000_000],
    [2, 4_000_000],
    [4, 16_000_000],
  ])("caps the fill by page area at render scale %d", (scale, cap) => {
    expect(fillPixelCap(scale)).toBe(cap);
  });
});
