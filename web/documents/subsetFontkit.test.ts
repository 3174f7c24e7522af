// A subset of NanumGothic (odd-length glyph records, many composite Hangul glyphs) must draw
// exactly as the whole face does, and stay small.
import fontkit from "@pdf-lib/fontkit";
import { readFileSync } from "node:fs";
import { PDFDocument } from "pdf-lib";
import { expect, it } from "vitest";
import { pdfText, pixelsDiffering, qpdfProblems, renderGray } from "./testPdf";
import { subsetFontkit } from "./subsetFontkit";

const NANUM_GOTHIC = readFileSync("/usr/share/fonts/truetype/nanum/NanumGothic.ttf");
const LINES = ["작업일보 기한이 지난 RFI 장비명 대수", "서울 마곡 제3현장 2026-12-18 ~ 부재명 폭 (mm)", "철근노출 및 부식 — (없음) · … ABC xyz"];

async function draw(kit: Parameters<PDFDocument["registerFontkit"]>[0], subset: boolean): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  doc.registerFontkit(kit);
  const font = await doc.embedFont(NANUM_GOTHIC, { subset });
  const page = doc.addPage([420, 120]);
  LINES.forEach((line, i) => page.drawText(line, { x: 10, y: 90 - 30 * i, size: 16, font }));
  return doc.save();
}

it("draws every glyph of a NanumGothic subset as the whole face does, in a small file", { timeout: 60_000 }, async () => {
  const [subset, whole] = await Promise.all([draw(subsetFontkit, true), draw(fontkit, false)]);
  expect(qpdfProblems(subset)).toBeNull();
  expect(subset.length).toBeLessThan(60_000);
  expect(pixelsDiffering(renderGray(subset), renderGray(whole))).toBe(0);
  const text = pdfText(subset);
  for (const line of LINES) expect(text).toContain(line);
});
