// @vitest-environment node
// A template report's photos in its PDF, in real Chromium: WebP, GIF, BMP and a JPEG stored
// sideways go in upright as JPEG; a file that is no picture is left out and counted. The PDF
// is checked by qpdf, its pictures listed by pdfimages and its page drawn by pdftoppm.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openDocumentPage, type DocumentPage } from "../../../tests/support/document-page";
import { inkIn, qpdfProblems, renderGray } from "../../documents/testPdf";

let opened: DocumentPage;
let page: Page;

beforeAll(async () => {
  opened = await openDocumentPage(resolve(import.meta.dirname, "browser-page"));
  page = opened.page;
}, 120_000);

afterAll(() => opened?.close());

/** A red 24-bit BMP, bottom-up, rows padded to four bytes. */
function bmp(width: number, height: number): number[] {
  const row = Math.ceil((width * 3) / 4) * 4;
  const out = new Uint8Array(54 + row * height);
  const view = new DataView(out.buffer);
  out.set([0x42, 0x4d]);
  view.setUint32(2, out.length, true);
  view.setUint32(10, 54, true);
  view.setUint32(14, 40, true);
  view.setInt32(18, width, true);
  view.setInt32(22, height, true);
  view.setUint16(26, 1, true);
  view.setUint16(28, 24, true);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) out[54 + y * row + x * 3 + 2] = 0xd0;
  return [...out];
}

// One red pixel: palette red and black, LZW data of index 0.
const GIF = [..."GIF89a"].map((c) => c.charCodeAt(0)).concat(
  [1, 0, 1, 0, 0x80, 0, 0, 0xff, 0, 0, 0, 0, 0],
  [0x21, 0xf9, 4, 0, 0, 0, 0, 0],
  [0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3b],
);

describe("photos in the template report's PDF", () => {
  it("redraws WebP, GIF, BMP and a sideways JPEG upright as JPEG and counts a file it cannot read", async () => {
    const webp = await page.evaluate(() => window.drawnPhoto!("image/webp", 40, 30));
    const sideways = await page.evaluate(() => window.drawnPhoto!("image/jpeg", 40, 30, 6));
    expect(webp.slice(8, 12)).toEqual([..."WEBP"].map((c) => c.charCodeAt(0)));
    const stored = { "a.webp": webp, "b.gif": GIF, "c.bmp": bmp(40, 30), "d.jpg": sideways, "e.heic": [0, 1, 2, 3] };
    const { pdf, leftOut } = await page.evaluate((photos) => window.templatePdf!(photos), stored);
    expect(leftOut).toBe(1);
    const bytes = new Uint8Array(Buffer.from(pdf, "base64"));
    expect(qpdfProblems(bytes)).toBeNull();
    const dir = mkdtempSync(join(tmpdir(), "nv-report-photos-pdf-"));
    try {
      writeFileSync(join(dir, "r.pdf"), bytes);
      const listed = execFileSync("pdfimages", ["-list", join(dir, "r.pdf")]).toString().split("\n").slice(2).filter(Boolean);
      const images = listed.map((line) => line.trim().split(/\s+/)).map((c) => ({ width: Number(c[3]), height: Number(c[4]), enc: c[8] }));
      expect(images).toEqual([
        { width: 40, height: 30, enc: "jpeg" },
        { width: 1, height: 1, enc: "jpeg" },
        { width: 40, height: 30, enc: "jpeg" },
        { width: 30, height: 40, enc: "jpeg" },
      ]);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
    // The photo column is the right third of the page; red comes out mid-grey.
    const drawn = renderGray(bytes);
    expect(inkIn(drawn, { x: Math.round(drawn.width * 0.62), y: 0, w: Math.round(drawn.width * 0.3), h: drawn.height }, 160)).toBeGreaterThan(500);
  });
});
