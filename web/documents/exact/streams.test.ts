import { afterEach, describe, expect, it, vi } from "vitest";
import { ExactDiffStream, RasterHashStream, exactDiffJson, rasterHash } from "./engineWasm";
import { ExactV1PairStream, computeDeterministicDiffExactV1, type RenderProfile } from "./exactV1";

const page = (width: number, height: number, fill: number) => ({ data: new Uint8Array(width * height * 4).fill(fill), width, height });
const noisy = (width: number, height: number, seed: number) => ({
  data: new Uint8Array(width * height * 4).map((_, i) => (i * 97 + seed * 31) % 256), width, height,
});

describe("page-by-page exact streams", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("keep two raster hashes and a difference apart while their pages interleave", () => {
    const profile = JSON.stringify({ algorithm: "exact-v1", scale: 1 });
    const before = [page(4, 3, 255), page(2, 2, 0)];
    const after = [page(4, 3, 0), page(2, 2, 0)];
    const a = new RasterHashStream(profile);
    const b = new RasterHashStream(profile);
    const diff = new ExactDiffStream(160);
    for (let i = 0; i < before.length; i++) {
      expect(a.addPage(before[i]!)).toBe(true);
      expect(b.addPage(after[i]!)).toBe(true);
      diff.addPair(before[i]!, after[i]!);
    }
    expect(a.finish()).toBe((rasterHash(profile, before) as { hex: string }).hex);
    expect(b.finish()).toBe((rasterHash(profile, after) as { hex: string }).hex);
    expect(diff.finish()).toBe(exactDiffJson(160, [[before[0]!, after[0]!], [before[1]!, after[1]!]]));
    expect(() => a.finish()).toThrow("already finished");
  });

  // Page byte lengths around SHA-256's 64-byte block and its 56-byte padding edge.
  const widths = [1, 13, 14, 15, 16, 17, 31, 32, 33];
  const profile: RenderProfile = {
    algorithm: "exact-v1", renderer: "test", source_format: "pdf", scale: 1, color_space: "rgba8",
    ink_threshold: 160, page_pairing: "index", registration: "none",
  };
  const pairResult = async () => {
    const stream = new ExactV1PairStream(profile);
    try {
      for (const [i, width] of widths.entries()) await stream.addPair(noisy(width, 1, i), noisy(width, 1, i + 1));
      return stream.finish();
    } finally {
      stream.close();
    }
  };

  it("give the engine's answers whether the platform or the engine hashes the pages", async () => {
    const text = JSON.stringify(profile);
    const before = widths.map((width, i) => noisy(width, 1, i));
    const after = widths.map((width, i) => noisy(width, 1, i + 1));
    const expected = {
      fromRasterHash: (rasterHash(text, before) as { hex: string }).hex,
      toRasterHash: (rasterHash(text, after) as { hex: string }).hex,
      diff: computeDeterministicDiffExactV1(before, after),
    };
    expect(await pairResult()).toEqual(expected);
    vi.stubGlobal("crypto", undefined);
    expect(await pairResult()).toEqual(expected);
  });

  it("refuse a page that is not a whole RGBA raster on either hashing road", async () => {
    for (const platform of [true, false]) {
      if (!platform) vi.stubGlobal("crypto", undefined);
      const stream = new ExactV1PairStream(profile);
      await expect(stream.addPair({ data: new Uint8Array(7), width: 1, height: 2 }, page(1, 2, 0)))
        .rejects.toThrow("invalid RGBA raster page at index 0");
    }
  });
});
