// Prints what the drawing text search costs on a generated 400-page text PDF in real Chromium:
// building the index page by page against one plain extraction pass (target: at most 1.2x,
// longest main-thread task at most 100 ms), and a keystroke search over the index (match counts
// and snippets) against a plain indexOf over the same normalised texts (target: within one
// 16 ms frame per keystroke).
import { resolve } from "node:path";
import { PDFDocument, StandardFonts } from "pdf-lib";
import { openDocumentPage } from "../../tests/support/document-page";
import { finish, report } from "../support/measure";

const PAGES = 400;
const LINES = 40;
const RATIO_TARGET = 1.2;
const TASK_TARGET_MS = 100;
const KEYSTROKE_TARGET_MS = 16;
const QUERIES = ["r", "re", "reb", "reba", "rebar", "rebar D", "rebar D2", "rebar D22", "column C", "slab 3"];

async function textPdf(): Promise<string> {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  for (let p = 0; p < PAGES; p++) {
    const page = pdf.addPage([842, 595]);
    for (let line = 0; line < LINES; line++) {
      const text = `Sheet ${p + 1} note ${line}: slab ${line % 7} column C${(p + line) % 12} rebar D${10 + ((p * line) % 23)} @ ${100 + line * 25} cover 40`;
      page.drawText(text, { x: 30, y: 570 - line * 13, size: 9, font });
    }
  }
  return Buffer.from(await pdf.save()).toString("base64");
}

interface Timings {
  pages: number;
  extractMs: number;
  indexMs: number;
  longestTaskMs: number;
  searchMs: number;
  indexOfMs: number;
  found: [number, number];
}

const opened = await openDocumentPage(resolve(import.meta.dirname, "search-page"));
try {
  const t = await opened.page.evaluate(
    ([pdf, queries]) => (window as unknown as { timeSearch(b: string, q: string[]): Promise<Timings> }).timeSearch(pdf as string, queries as string[]),
    [await textPdf(), QUERIES] as const,
  );
  const ratio = t.indexMs / t.extractMs;
  report(
    `text index of ${t.pages} pages, page by page, against one extraction pass`,
    ratio,
    `≤ ${RATIO_TARGET}×, longest task ≤ ${TASK_TARGET_MS} ms`,
    ratio <= RATIO_TARGET && t.longestTaskMs <= TASK_TARGET_MS,
    `${t.indexMs.toFixed(0)} ms vs ${t.extractMs.toFixed(0)} ms · longest task ${t.longestTaskMs.toFixed(1)} ms`,
  );
  const searchRatio = t.searchMs / t.indexOfMs;
  report(
    "keystroke search over the index against a plain indexOf",
    searchRatio,
    `≤ ${KEYSTROKE_TARGET_MS} ms per keystroke`,
    t.searchMs <= KEYSTROKE_TARGET_MS && t.found[0] === t.found[1],
    `${t.searchMs.toFixed(2)} ms vs ${t.indexOfMs.toFixed(2)} ms per keystroke · ${t.found[0]} page hits`,
  );
} finally {
  await opened.close();
}
finish();
