// Floor plans drawn for the AI proxy's contract tests and benchmark: rooms at a known scale with
// labels, dimension chains, a sheet frame and a title block, so each room's area, the scale and
// every text are known. Rendered to JPEG by pdftoppm as the web application sends page images.
import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import fontkit from "@pdf-lib/fontkit";
import { degrees, PDFDocument, rgb, type PDFFont, type PDFPage } from "pdf-lib";

export const A1 = { width: 2384, height: 1684 };
/** The measuring tools' millimetres per point. */
export const MM_PER_POINT = 0.3528;
const FONT = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";

export interface AxRoom {
  label?: string;
  /** Wall centre lines in real millimetres from the building's top-left corner. */
  x: number;
  y: number;
  w: number;
  h: number;
  /** A door opening this wide (mm) in the middle of the bottom wall. */
  doorMm?: number;
  /** Hatching lines drawn across the floor. */
  hatch?: boolean;
}

export interface AxPlan {
  rooms: AxRoom[];
  /** N of 1:N. */
  scale: number;
  wallMm?: number;
  /** Text height in points for labels, dimensions and the title block. */
  textPt?: number;
  title?: string;
  number?: string;
  /** The title block's scale text; null leaves it out. */
  scaleText?: string | null;
  /** Dimension chain above the building and its overall dimension; overallMm overrides the sum. */
  dimensions?: { chain: number[]; overallMm?: number; sideMm?: number };
  notes?: string[];
  /** Speckle over the whole sheet, as a scan gives it. */
  noise?: boolean;
  frame?: boolean;
}

export const BUILDING_ORIGIN_PT = { x: 300, y: 400 };

export function pointsOf(plan: AxPlan, mm: number): number {
  return mm / plan.scale / MM_PER_POINT;
}

export function innerAreaSqm(plan: AxPlan, room: AxRoom): number {
  const wall = plan.wallMm ?? 200;
  return ((room.w - wall) * (room.h - wall)) / 1e6;
}

export function centreAreaSqm(room: AxRoom): number {
  return (room.w * room.h) / 1e6;
}

/** The room's inner faces as normalised 0..1 page coordinates. */
export function roomRect(plan: AxPlan, room: AxRoom): { x0: number; y0: number; x1: number; y1: number } {
  const half = (plan.wallMm ?? 200) / 2;
  const at = (mm: number, origin: number) => origin + pointsOf(plan, mm);
  return {
    x0: at(room.x + half, BUILDING_ORIGIN_PT.x) / A1.width,
    y0: at(room.y + half, BUILDING_ORIGIN_PT.y) / A1.height,
    x1: at(room.x + room.w - half, BUILDING_ORIGIN_PT.x) / A1.width,
    y1: at(room.y + room.h - half, BUILDING_ORIGIN_PT.y) / A1.height,
  };
}

function painter(page: PDFPage, font: PDFFont) {
  const black = rgb(0, 0, 0);
  return {
    line(x1: number, y1: number, x2: number, y2: number, thickness: number) {
      page.drawLine({ start: { x: x1, y: A1.height - y1 }, end: { x: x2, y: A1.height - y2 }, thickness, color: black });
    },
    /** Text centred on (x, y), from the top-left corner; upright or turned to read upwards. */
    text(value: string, x: number, y: number, size: number, upwards = false) {
      const width = font.widthOfTextAtSize(value, size);
      if (upwards) page.drawText(value, { x: x + size * 0.35, y: A1.height - y - width / 2, size, font, color: black, rotate: degrees(90) });
      else page.drawText(value, { x: x - width / 2, y: A1.height - y - size * 0.35, size, font, color: black });
    },
  };
}

export async function axPlanPdf(plan: AxPlan): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  pdf.registerFontkit(fontkit);
  const font = await pdf.embedFont(await readFile(FONT), { subset: false });
  const page = pdf.addPage([A1.width, A1.height]);
  const draw = painter(page, font);
  const size = plan.textPt ?? 24;
  const wall = pointsOf(plan, plan.wallMm ?? 200);
  const X = (mm: number) => BUILDING_ORIGIN_PT.x + pointsOf(plan, mm);
  const Y = (mm: number) => BUILDING_ORIGIN_PT.y + pointsOf(plan, mm);

  if (plan.frame ?? true) {
    for (const [x1, y1, x2, y2] of [[30, 30, 2354, 30], [2354, 30, 2354, 1654], [2354, 1654, 30, 1654], [30, 1654, 30, 30]] as const)
      draw.line(x1, y1, x2, y2, 2);
    // Title block cells in the bottom-right corner.
    draw.line(1600, 1380, 2354, 1380, 2);
    draw.line(1600, 1380, 1600, 1654, 2);
    draw.line(1600, 1470, 2354, 1470, 1);
    draw.line(1600, 1560, 2354, 1560, 1);
    const rows: string[] = [];
    if (plan.title) rows.push(`도면명: ${plan.title}`);
    if (plan.number) rows.push(`도면번호: ${plan.number}`);
    if (plan.scaleText !== null) rows.push(plan.scaleText ?? `SCALE 1:${plan.scale}`);
    rows.forEach((row, i) => draw.text(row, 1977, 1425 + i * 90, size * 1.2));
  }

  for (const room of plan.rooms) {
    const half = wall / 2;
    const [x0, y0, x1, y1] = [X(room.x), Y(room.y), X(room.x + room.w), Y(room.y + room.h)];
    draw.line(x0 - half, y0, x1 + half, y0, wall);
    draw.line(x0, y0, x0, y1, wall);
    draw.line(x1, y0, x1, y1, wall);
    if (room.doorMm) {
      const gap = pointsOf(plan, room.doorMm);
      const middle = (x0 + x1) / 2;
      draw.line(x0 - half, y1, middle - gap / 2, y1, wall);
      draw.line(middle + gap / 2, y1, x1 + half, y1, wall);
    } else {
      draw.line(x0 - half, y1, x1 + half, y1, wall);
    }
    if (room.hatch)
      for (let x = x0 + half + 12; x < x1 - half; x += 12) draw.line(x, y0 + half, x, y1 - half, 0.4);
    if (room.label) draw.text(room.label, (x0 + x1) / 2, (y0 + y1) / 2, size);
  }

  if (plan.dimensions) {
    const { chain } = plan.dimensions;
    const chainY = Y(0) - 90;
    const overallY = chainY - 80;
    const tick = (x: number, y: number) => draw.line(x - 8, y + 8, x + 8, y - 8, 1);
    let at = 0;
    draw.line(X(0), chainY, X(chain.reduce((a, b) => a + b, 0)), chainY, 0.8);
    tick(X(0), chainY);
    for (const mm of chain) {
      draw.text(mm.toLocaleString("en-US"), X(at + mm / 2), chainY - size * 0.9, size);
      at += mm;
      tick(X(at), chainY);
    }
    const overall = plan.dimensions.overallMm ?? at;
    draw.line(X(0), overallY, X(at), overallY, 0.8);
    tick(X(0), overallY);
    tick(X(at), overallY);
    draw.text(overall.toLocaleString("en-US"), X(at / 2), overallY - size * 0.9, size);
    // Extension lines from the building's top face: the outer two up past the overall line,
    // the inner ones just past the chain.
    chain.forEach((_, i) => {
      const mm = chain.slice(0, i + 1).reduce((a, b) => a + b, 0);
      draw.line(X(mm), Y(0) - 30, X(mm), (i === chain.length - 1 ? overallY : chainY) - 10, 0.5);
    });
    draw.line(X(0), Y(0) - 30, X(0), overallY - 10, 0.5);
    if (plan.dimensions.sideMm) {
      const sideX = X(0) - 90;
      draw.line(sideX, Y(0), sideX, Y(plan.dimensions.sideMm), 0.8);
      tick(sideX, Y(0));
      tick(sideX, Y(plan.dimensions.sideMm));
      draw.text(plan.dimensions.sideMm.toLocaleString("en-US"), sideX - size * 0.9, Y(plan.dimensions.sideMm / 2), size, true);
      for (const mm of [0, plan.dimensions.sideMm]) draw.line(X(0) - 30, Y(mm), sideX - 10, Y(mm), 0.5);
    }
  }

  (plan.notes ?? []).forEach((note, i) => draw.text(note, 800, 1450 + i * size * 1.8, size));

  if (plan.noise) {
    let seed = 7;
    const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
    for (let i = 0; i < 4000; i++) {
      const x = 40 + random() * 2300, y = 40 + random() * 1600;
      draw.line(x, y, x + 1.5, y + 1.5, 1.5);
    }
  }
  return pdf.save();
}

const run = promisify(execFile);

/** The first page as a JPEG (quality 0.85) whose longest side is `longest` pixels. */
export async function renderJpeg(pdf: Uint8Array, longest: number): Promise<Buffer> {
  const dir = await mkdtemp(join(tmpdir(), "norvane-axplan-"));
  try {
    await writeFile(join(dir, "plan.pdf"), pdf);
    await run("pdftoppm", ["-jpeg", "-jpegopt", "quality=85", "-scale-to", String(longest), "-singlefile", join(dir, "plan.pdf"), join(dir, "page")]);
    return await readFile(join(dir, "page.jpg"));
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

export async function planImage(plan: AxPlan, longest: number): Promise<string> {
  return (await renderJpeg(await axPlanPdf(plan), longest)).toString("base64");
}
