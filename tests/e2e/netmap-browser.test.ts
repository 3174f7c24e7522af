// Survey net maps and focused photos drawn in real Chromium, built by Vite the way the
// application is (PDFium and the map font as served files), read back by decoding the PNG.
import { execFileSync } from "node:child_process";
import { resolve } from "node:path";
import { PDFDocument, rgb } from "pdf-lib";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { fontFiles } from "../../web/documents/build/koreanFonts";
import type { NetMap } from "../../web/reports/sections/types";
import { openDocumentPage, type DocumentPage } from "../support/document-page";

let opened: DocumentPage | undefined;
let page: Page;

beforeAll(async () => {
  const pretendard = resolve(import.meta.dirname, "../../node_modules/pretendard/dist/web/variable/woff2/PretendardVariable.woff2");
  opened = await openDocumentPage(resolve(import.meta.dirname, "netmap-page"), { plugins: [fontFiles({ "/fonts/PretendardVariable.woff2": pretendard })] });
  page = opened.page;
});

afterAll(async () => {
  await opened?.close();
});

interface Rgb {
  width: number;
  height: number;
  at(x: number, y: number): [number, number, number];
}

function decode(base64: string, format: "png" | "jpeg"): Rgb {
  const bytes = Buffer.from(base64, "base64");
  const size = execFileSync("identify", ["-format", "%w %h", `${format}:-`], { input: bytes }).toString().split(" ").map(Number);
  const pixels = execFileSync("convert", [`${format}:-`, "-depth", "8", "rgb:-"], { input: bytes, maxBuffer: 64 << 20 });
  const [width, height] = size as [number, number];
  return { width, height, at: (x, y) => [...pixels.subarray((y * width + x) * 3, (y * width + x) * 3 + 3)] as [number, number, number] };
}

const count = (img: Rgb, box: { x: number; y: number; w: number; h: number }, test: (p: [number, number, number]) => boolean) => {
  let n = 0;
  for (let y = box.y; y < box.y + box.h; y++) for (let x = box.x; x < box.x + box.w; x++) if (test(img.at(x, y))) n++;
  return n;
};
const red = ([r, g, b]: [number, number, number]) => r > 200 && g < 80 && b < 80;
const dark = ([r, g, b]: [number, number, number]) => r + g + b < 150;

/** A landscape A1 sheet whose top-left quarter is black. */
async function a1Sheet(): Promise<number[]> {
  const pdf = await PDFDocument.create();
  const sheet = pdf.addPage([2384, 1684]);
  sheet.drawRectangle({ x: 0, y: 1684 - 421, width: 596, height: 421, color: rgb(0, 0, 0) });
  return Array.from(await pdf.save());
}

const map = (drawingRef?: string): NetMap => ({
  zone: "지하1층",
  title: "지하1층 결함조사",
  caption: "[도면 3.2.1] 외관 조사망도-1",
  width: 1654,
  height: 2339,
  ...(drawingRef ? { drawingRef } : {}),
  pins: [{ no: "1", balloon: { x: 0.75, y: 0.5 }, anchor: { x: 0.75, y: 0.8 } }],
});

describe("net maps in Chromium", () => {
  it("draws a landscape A1 sheet turned onto the map page with its pin and title", async () => {
    const sheets = [{ id: "s1", file_type: "pdf", bytes: await a1Sheet() }];
    const result = await page.evaluate(([m, s]) => window.renderNetMap!(m, s), [map("s1#0"), sheets] as const);
    expect(result).toHaveProperty("png");
    const img = decode((result as { png: string }).png, "png");
    expect([img.width, img.height]).toEqual([1654, 2339]);
    // Turned by −90°: the sheet's top-left quarter lies at the page's bottom left, its right half on top.
    expect(count(img, { x: 150, y: 1950, w: 20, h: 20 }, dark)).toBe(400);
    expect(count(img, { x: 1200, y: 400, w: 20, h: 20 }, dark)).toBe(0);
    // The sheet's (0.75, 0.5) lands at x 827 and y about 1169.5 − 0.25 × 2339: a red ring of radius 12.5 there.
    const cy = Math.round(1169.5 - 0.25 * 2339);
    expect(count(img, { x: 827 - 14, y: cy - 14, w: 28, h: 28 }, red)).toBeGreaterThan(60);
    expect(img.at(827, cy).every((v) => v > 200) || red(img.at(827, cy))).toBe(true);
    // The leader runs from the balloon towards the anchor (0.8 of the sheet's height: to the right on the page).
    expect(count(img, { x: 860, y: cy - 3, w: 80, h: 6 }, red)).toBeGreaterThan(40);
    expect(count(img, { x: 700, y: cy - 3, w: 80, h: 6 }, red)).toBe(0);
    // The title runs up the left edge from y 2268.
    expect(count(img, { x: 100, y: 1950, w: 40, h: 318 }, red)).toBeGreaterThan(200);
  });

  it("names why a map cannot be drawn", async () => {
    const sheets = [{ id: "s1", file_type: "pdf", bytes: await a1Sheet() }, { id: "broken", file_type: "pdf", bytes: [1, 2, 3] }];
    const reasons = await page.evaluate(
      async ([refs, s]) => Promise.all(refs.map(async (ref) => window.renderNetMap!({ zone: "A", title: "A", caption: "c", width: 1654, height: 2339, drawingRef: ref, pins: [] }, s))),
      [["", "missing#0", "s1#3", "broken#0"], sheets] as const,
    );
    expect(reasons).toEqual([{ reason: "no-ref" }, { reason: "sheet-missing" }, { reason: "page-out-of-range" }, { reason: "render-failed" }]);
  });

  it("paints a photo's focus spotlight and re-encodes it as JPEG", async () => {
    const png = Array.from(execFileSync("convert", ["-size", "80x60", "xc:white", "png:-"]));
    const jpeg = await page.evaluate(([bytes]) => window.focusPhoto!(bytes, "image/png", { x: 0.5, y: 0.5, r: 0.3 }), [png] as const);
    const img = decode(jpeg, "jpeg");
    expect([img.width, img.height]).toEqual([80, 60]);
    expect(img.at(40, 30).every((v) => v > 230)).toBe(true);
    expect(img.at(2, 2).every((v) => v < 150)).toBe(true);
  });
});
