import { describe, expect, it } from "vitest";
import { computeVersionDiff, diffRegions, diffToImageData } from "../versionDiff";
import {
  canonicalJson,
  classifyExactV1Compatibility,
  computeDeterministicDiffExactV1,
  contentHashExactV1,
  rasterHashExactV1,
  type RenderProfile,
} from "./exactV1";
import { sha256Hex } from "./engineWasm";

const page = (width: number, height: number, fill = 255) => ({
  data: new Uint8Array(width * height * 4).fill(fill),
  width,
  height,
});

const profile: RenderProfile = {
  algorithm: "exact-v1", renderer: "browser-image", source_format: "png", scale: 1,
  color_space: "rgba8", ink_threshold: 160, page_pairing: "index", registration: "none",
};

describe("canonicalJson refuses what JSON cannot say", () => {
  it.each([
    ["undefined member", { a: undefined }, "canonical JSON does not allow undefined at a"],
    ["NaN", Number.NaN, "canonical JSON does not allow non-finite numbers"],
    ["Infinity in a list", [1, Infinity], "canonical JSON does not allow non-finite numbers"],
    ["function", { f: () => 1 }, "canonical JSON does not allow function"],
    ["bigint", 10n, "canonical JSON does not allow bigint"],
    ["symbol", [Symbol("s")], "canonical JSON does not allow symbol"],
    ["undefined element", [undefined], "canonical JSON does not allow undefined"],
  ] as [string, unknown, string][])("%s", (_label, value, message) => {
    expect(() => canonicalJson(value)).toThrow(new TypeError(message));
  });

  it("refuses a cycle instead of overflowing", () => {
    const loop: Record<string, unknown> = {};
    loop.self = loop;
    expect(() => canonicalJson(loop)).toThrow(TypeError);
  });

  it("keeps a repeated, non-circular member", () => {
    const shared = { z: 1, y: 2 };
    expect(canonicalJson({ b: shared, a: shared })).toBe('{"a":{"y":2,"z":1},"b":{"y":2,"z":1}}');
  });

  it("keeps a member named __proto__ as data", () => {
    const parsed = JSON.parse('{"z":{"__proto__":{"x":1}},"__proto__":null}') as unknown;
    expect(canonicalJson(parsed)).toBe('{"__proto__":null,"z":{"__proto__":{"x":1}}}');
  });
});

describe("hashes", () => {
  it("hashes the viewed bytes only and agrees for ArrayBuffer and views", async () => {
    const bytes = new TextEncoder().encode("xabcx");
    const expected = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    expect(await contentHashExactV1(bytes.subarray(1, 4))).toBe(expected);
    expect(await contentHashExactV1(bytes.slice(1, 4).buffer)).toBe(expected);
  });

  it("hashes a file larger than one chunk of engine memory like one piece, on the platform and in the engine", async () => {
    const big = new Uint8Array(9 * 1024 * 1024 + 5).map((_, i) => i % 251);
    const { createHash } = await import("node:crypto");
    const expected = createHash("sha256").update(big).digest("hex");
    expect(await contentHashExactV1(big)).toBe(expected);
    expect(sha256Hex(big)).toBe(expected);
  });

  it.each([
    [[page(2, 2), { data: new Uint8Array(3), width: 1, height: 1 }], 1],
    [[{ data: new Uint8Array(0), width: 0, height: 0 }], 0],
    [[{ data: new Uint8Array(4), width: 0.5, height: 8 }], 0],
  ])("names the first invalid raster page", async (pages, index) => {
    await expect(rasterHashExactV1(pages, profile)).rejects.toThrow(
      new TypeError(`invalid RGBA raster page at index ${index}`),
    );
  });

  it("depends on the profile and on page order", async () => {
    const dark = page(1, 1, 0), light = page(1, 1);
    const base = await rasterHashExactV1([dark, light], profile);
    expect(await rasterHashExactV1([light, dark], profile)).not.toBe(base);
    expect(await rasterHashExactV1([dark, light], { ...profile, renderer: "pdfium-2.1.13" })).not.toBe(base);
  });
});

describe("classifyExactV1Compatibility", () => {
  it.each([
    [{ fileType: " JPEG " }, { fileType: "jpg" }, null],
    [{ fileType: "pdf" }, { fileType: "png" }, "format_mismatch"],
    [{ fileType: "gif" }, { fileType: "gif" }, "unsupported_format"],
    [{ fileType: "pdf", pageCount: 2 }, { fileType: "pdf", pageCount: 3 }, "page_count_mismatch"],
    [{ fileType: "pdf", pageRotations: [0, 90] }, { fileType: "pdf", pageRotations: [0, 180, 0] }, "rotation_mismatch"],
    [{ fileType: "pdf", pageRotations: [0] }, { fileType: "pdf", pageRotations: [0, 90] }, null],
    [
      { fileType: "pdf", pageSizes: [{ width: 595, height: 842 }] },
      { fileType: "pdf", pageSizes: [{ width: 595, height: 842.5 }] },
      "dimension_mismatch",
    ],
    [
      { fileType: "pdf", pageCount: 2, pageSizes: [{ width: 1, height: 1 }] },
      { fileType: "pdf", pageSizes: [{ width: 1, height: 1 }, { width: 9, height: 9 }] },
      null,
    ],
  ] as const)("%o vs %o", (a, b, reason) => {
    expect(classifyExactV1Compatibility(a, b)).toBe(reason);
  });
});

describe("differences", () => {
  it("fails with both sizes when the pages differ in size", () => {
    expect(() => computeVersionDiff(page(2, 3), page(3, 2))).toThrow("versionDiff: dimension mismatch 2x3 vs 3x2");
    expect(() => computeDeterministicDiffExactV1([page(2, 3)], [page(3, 2)])).toThrow("versionDiff: dimension mismatch");
  });

  it("checks the page lists of a deterministic difference", () => {
    expect(() => computeDeterministicDiffExactV1([page(1, 1)], [])).toThrow("exact-v1: page count mismatch");
    expect(() => computeDeterministicDiffExactV1([page(1, 1), undefined!], [page(1, 1), page(1, 1)])).toThrow(
      "exact-v1: missing page 1",
    );
  });

  it("replaces only the given colour channels and counts background out of the ratio", () => {
    const before = page(2, 1), after = page(2, 1);
    after.data.set([0, 0, 0, 255], 0);
    const result = computeVersionDiff(before, after, { added: { r: 1 }, background: { a: 9 } });
    expect(Array.from(result.data)).toEqual([1, 99, 235, 255, 0, 0, 0, 9]);
    expect(result.counts).toEqual({ unchanged: 0, removed: 0, added: 1, background: 1 });
    expect(result.changeRatio).toBe(1);
    expect(result.regions).toBeUndefined();
  });

  it("gives no regions and a zero ratio for blank renderings, and copies the overlay", () => {
    const result = computeVersionDiff(page(16, 16), page(16, 16), { regions: true });
    expect(result.changeRatio).toBe(0);
    expect(result.regions).toEqual([]);
    expect(diffRegions(page(16, 16), page(16, 16))).toEqual([]);
    const image = diffToImageData(result);
    expect(image?.width).toBe(16);
    expect(image?.data).not.toBe(result.data);
  });
});
