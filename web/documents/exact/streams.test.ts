import { describe, expect, it } from "vitest";
import { ExactDiffStream, RasterHashStream, exactDiffJson, rasterHash } from "./engineWasm";

const page = (width: number, height: number, fill: number) => ({ data: new Uint8Array(width * height * 4).fill(fill), width, height });

describe("page-by-page exact streams", () => {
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
});
