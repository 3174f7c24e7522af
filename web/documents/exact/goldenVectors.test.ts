import { describe, expect, it } from "vitest";
import vectors from "../../../engines/exact/golden_vectors.json";
import { computeVersionDiff, isInk, luminance, type Raster } from "../versionDiff";
import {
  canonicalJson,
  computeDeterministicDiffExactV1,
  contentHashExactV1,
  rasterHashExactV1,
  summaryHashExactV1,
  type RenderProfile,
} from "./exactV1";

// The same table the native build checks: both builds must give these answers.

interface PageVector {
  width: number;
  height: number;
  rgba: number[];
}

const raster = (page: PageVector): Raster => ({ data: new Uint8Array(page.rgba), width: page.width, height: page.height });

describe("golden vectors through the WebAssembly build", () => {
  it.each(vectors.sha256)("SHA-256 of $text", async ({ text, hex }) => {
    expect(await contentHashExactV1(new TextEncoder().encode(text))).toBe(hex);
  });

  it.each(vectors.canonical_json)("canonical JSON: $name", ({ input, output }) => {
    expect(canonicalJson(JSON.parse(input))).toBe(output);
  });

  it.each(vectors.ink)("ink: $name", ({ rgba, threshold, luminance: expected, ink }) => {
    expect(isInk(rgba, 0, threshold)).toBe(ink);
    if (rgba.length >= 3) expect(luminance(rgba[0]!, rgba[1]!, rgba[2]!)).toBe(expected);
  });

  it.each(vectors.raster_hash)("raster hash: $name", async ({ profile, pages, hex }) => {
    expect(await rasterHashExactV1(pages.map(raster), profile as RenderProfile)).toBe(hex);
  });

  it.each(vectors.exact_diff)("deterministic difference: $name", async (c) => {
    const result = computeDeterministicDiffExactV1(c.before.map(raster), c.after.map(raster), { inkThreshold: c.threshold });
    expect(result.algorithm).toBe("exact-v1");
    expect(canonicalJson(result.summary)).toBe(c.summary);
    expect(await summaryHashExactV1(result.summary)).toBe(c.summary_hex);
    expect(result.spatialScope.pages.map((p) => p.changed_bounds)).toEqual(c.changed_bounds);
  });

  it.each(vectors.regions)("regions: $name", (c) => {
    const canvas = (rects: number[][]) => {
      const data = new Uint8Array(c.width * c.height * 4).fill(255);
      for (const [x0, y0, w, h] of rects) {
        for (let y = y0!; y < y0! + h!; y++) for (let x = x0!; x < x0! + w!; x++) data.fill(0, (y * c.width + x) * 4, (y * c.width + x) * 4 + 3);
      }
      return { data, width: c.width, height: c.height };
    };
    const options = "options" in c ? c.options : {};
    const result = computeVersionDiff(canvas(c.removed), canvas(c.added), { regions: options });
    expect(result.regions!.map((r) => ({ ...r.bbox, kind: r.kind, added: r.addedPixels, removed: r.removedPixels }))).toEqual(c.regions);
  });
});
