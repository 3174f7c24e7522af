import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { degrees, PDFDocument } from "pdf-lib";

// Test helpers: small PDFs made here, checked and rendered by qpdf and poppler.

/** A Korean TrueType font a sixth the size of the served NanumGothic, for tests that bake many times. */
export const NANUM_SQUARE = "/usr/share/fonts/truetype/nanum/NanumSquareR.ttf";

export interface TestPage {
  width: number;
  height: number;
  rotate?: number;
  /** Lower-left corner of the page box, when it does not start at 0,0. */
  origin?: [number, number];
  /** A visible box inside a larger media box: the media box grows by this margin on every side. */
  cropMargin?: number;
}

export async function makePdf(pages: TestPage[]): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  for (const p of pages) {
    const page = doc.addPage([p.width, p.height]);
    const [x, y] = p.origin ?? [0, 0];
    const m = p.cropMargin ?? 0;
    page.setMediaBox(x - m, y - m, p.width + 2 * m, p.height + 2 * m);
    if (m) page.setCropBox(x, y, p.width, p.height);
    if (p.rotate) page.setRotation(degrees(p.rotate));
  }
  return doc.save();
}

function withTempDir<T>(run: (dir: string) => T): T {
  const dir = mkdtempSync(join(tmpdir(), "nv-markups-"));
  try {
    return run(dir);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** qpdf's verdict: null when the file is clean, else its complaint. */
export function qpdfProblems(bytes: Uint8Array): string | null {
  return withTempDir((dir) => {
    const file = join(dir, "in.pdf");
    writeFileSync(file, bytes);
    const result = spawnSync("qpdf", ["--check", file], { encoding: "utf8" });
    return result.status === 0 && !/WARNING/i.test(result.stdout + result.stderr) ? null : result.stdout + result.stderr;
  });
}

export function encryptPdf(bytes: Uint8Array): Uint8Array {
  return withTempDir((dir) => {
    writeFileSync(join(dir, "in.pdf"), bytes);
    execFileSync("qpdf", ["--encrypt", "", "owner-secret", "256", "--", join(dir, "in.pdf"), join(dir, "out.pdf")]);
    return new Uint8Array(readFileSync(join(dir, "out.pdf")));
  });
}

export interface GrayImage {
  width: number;
  height: number;
  pixels: Uint8Array;
}

/** Page `index` (zero-based) as viewers show it (its crop box) at 72 dpi, so one pixel is one page unit. */
export function renderGray(bytes: Uint8Array, index = 0): GrayImage {
  return withTempDir((dir) => {
    const file = join(dir, "in.pdf");
    writeFileSync(file, bytes);
    const page = String(index + 1);
    execFileSync("pdftoppm", ["-r", "72", "-gray", "-cropbox", "-f", page, "-l", page, "-singlefile", file, join(dir, "out")]);
    return parsePgm(readFileSync(join(dir, "out.pgm")));
  });
}

function parsePgm(data: Buffer): GrayImage {
  const header = data.subarray(0, 64).toString("latin1");
  const m = /^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(header);
  if (!m) throw new Error("not a binary PGM");
  const width = Number(m[1]);
  const height = Number(m[2]);
  return { width, height, pixels: new Uint8Array(data.subarray(m[0].length, m[0].length + width * height)) };
}

/** How many pixels two renders differ in (all of them when their sizes differ); far quicker than a deep comparison. */
export function pixelsDiffering(a: GrayImage, b: GrayImage): number {
  if (a.width !== b.width || a.height !== b.height) return Math.max(a.pixels.length, b.pixels.length);
  let count = 0;
  for (let i = 0; i < a.pixels.length; i++) if (a.pixels[i] !== b.pixels[i]) count++;
  return count;
}

/** Pixels darker than `threshold` inside the box (display coordinates, top-left origin). */
export function inkIn(img: GrayImage, box: { x: number; y: number; w: number; h: number }, threshold = 200): number {
  let count = 0;
  for (let y = Math.max(0, Math.floor(box.y)); y < Math.min(img.height, Math.ceil(box.y + box.h)); y++) {
    for (let x = Math.max(0, Math.floor(box.x)); x < Math.min(img.width, Math.ceil(box.x + box.w)); x++) {
      if (img.pixels[y * img.width + x]! < threshold) count++;
    }
  }
  return count;
}

/** The text poppler reads out of the file, pages separated by form feeds. */
export function pdfText(bytes: Uint8Array): string {
  return withTempDir((dir) => {
    const file = join(dir, "in.pdf");
    writeFileSync(file, bytes);
    return execFileSync("pdftotext", ["-layout", file, "-"], { encoding: "utf8" });
  });
}
