import { execFileSync } from "node:child_process";
import { PDFDocument } from "pdf-lib";
import { describe, expect, it, vi } from "vitest";
import { imageMimeForFileType, imageToPdf, mergeToPdf } from "./images";
import { inkIn, makePdf, qpdfProblems, renderGray } from "../../documents/testPdf";

/** A black image of the given size made by ImageMagick. */
const image = (format: "png" | "jpg", w: number, h: number) =>
  new Uint8Array(execFileSync("convert", ["-size", `${w}x${h}`, "xc:black", `${format}:-`]));

describe("image PDFs", () => {
  it.each([
    ["image/png", "png"],
    ["image/jpeg", "jpg"],
    ["image/jpg", "jpg"],
  ] as const)("wraps %s into one page of its pixel size", async (mime, format) => {
    const pdf = await imageToPdf(image(format, 40, 25), mime);
    expect(qpdfProblems(pdf)).toBeNull();
    const rendered = renderGray(pdf);
    expect([rendered.width, rendered.height]).toEqual([40, 25]);
    expect(inkIn(rendered, { x: 0, y: 0, w: 40, h: 25 }, 50)).toBe(40 * 25);
  });

  it("needs a bitmap decoder and an offscreen canvas to re-encode other image types", async () => {
    vi.stubGlobal("OffscreenCanvas", undefined);
    try {
      await expect(imageToPdf(new Uint8Array([1, 2, 3]), "image/webp")).rejects.toThrow(
        "imageWrap: cannot re-encode WebP — createImageBitmap/OffscreenCanvas unavailable",
      );
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("merges PDFs and images in order and reports by name every part that cannot be read", async () => {
    const twoPages = await makePdf([{ width: 100, height: 50 }, { width: 60, height: 70 }]);
    const unreadable: string[] = [];
    const merged = await mergeToPdf(
      [
        { name: "A-101", bytes: twoPages, mime: "application/pdf" },
        { name: "깨진 도면", bytes: new TextEncoder().encode("not a pdf"), mime: "application/pdf" },
        { name: "broken.png", bytes: new Uint8Array([1, 2, 3]), mime: "image/png" },
        { bytes: image("png", 30, 20), mime: "image/png" },
        { bytes: new Uint8Array([9]), mime: "image/jpeg" },
      ],
      (name) => unreadable.push(name),
    );
    expect(qpdfProblems(merged)).toBeNull();
    const sizes = (await PDFDocument.load(merged)).getPages().map((p) => [p.getWidth(), p.getHeight()]);
    expect(sizes).toEqual([[100, 50], [60, 70], [30, 20]]);
    expect(unreadable).toEqual(["깨진 도면", "broken.png", "#5"]);
  });

  it("names the MIME type of image file types", () => {
    expect(["jpg", "png", "webp", "gif", "jpeg"].map(imageMimeForFileType)).toEqual(["image/jpeg", "image/png", "image/webp", undefined, undefined]);
  });
});
