import { describe, expect, it } from "vitest";
import { pageImageScale, scaledSide } from "./drawingDocument";
import { ImageDocument } from "./imageDocument";
import { documentKindFor } from "./openDocument";

describe("documentKindFor", () => {
  it.each([
    ["plan.DXF", "application/octet-stream", "cad"],
    ["plan", "image/vnd.dxf", "cad"],
    ["plan", "application/dxf", "cad"],
    ["photo.jpg", "image/jpeg", "image"],
    ["scan.webp", "IMAGE/WEBP", "image"],
    ["sheet.pdf", "application/pdf", "pdf"],
    ["unknown", "", "pdf"],
  ])("%s (%s) opens as %s", (name, type, kind) => {
    expect(documentKindFor(name, type)).toBe(kind);
  });
});

describe("page image size", () => {
  it.each([
    [{ width: 595, height: 842 }, 1600 / 842, [1131, 1600]],
    [{ width: 200, height: 100 }, 2, [400, 200]],
    [{ width: 4000, height: 3000 }, 0.4, [1600, 1200]],
    [{ width: 300, height: 200 }, 2, [600, 400]],
  ])("%o at scale %d", (size, scale, sides) => {
    expect(pageImageScale(size, 1600)).toBeCloseTo(scale, 12);
    expect([scaledSide(size.width, scale), scaledSide(size.height, scale)]).toEqual(sides);
  });
});

describe("ImageDocument", () => {
  it("needs the web view's bitmap decoder", async () => {
    const saved = globalThis.createImageBitmap;
    // happy-dom may or may not provide one; take it away either way.
    (globalThis as { createImageBitmap?: unknown }).createImageBitmap = undefined;
    try {
      await expect(ImageDocument.fromBytes(new Uint8Array(4), "image/png")).rejects.toThrow(
        "ImageDocument: createImageBitmap is unavailable in this environment",
      );
    } finally {
      (globalThis as { createImageBitmap?: unknown }).createImageBitmap = saved;
    }
  });
});
