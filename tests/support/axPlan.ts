// Floor plans drawn for the AI proxy's contract tests and benchmark: rooms at a known scale with
// labels, dimension chains, a sheet frame and a title block, so each room's area, the scale and
// every text are known. Rendered to JPEG by pdftoppm, or by the client's own PDFium path.
import { execFile } from "node:child_process";
import { readFileSync } from "node:fs";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { crc32, deflateSync } from "node:zlib";
import fontkit from "@pdf-lib/fontkit";
import { degrees, PDFDocument, rgb, type PDFFont, type PDFPage } from "pdf-lib";
import { pageImageScale } from "../../web/documents/drawingDocument";
import { createPDFEngine, type PageRegion, type PDFiumEngine } from "../../web/documents/pdfDocument";

export const A1 = { width: 2384, height: 1684 };
export const A3 = { width: 1191, height: 842 };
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
  /** The sheet in points; A1 unless given. Frame, title block and building origin scale with it. */
  sheet?: { width: number; height: number };
  /** Label and value in one cell ("축척 1:100"), or the label in a cell of its own. */
  titleStyle?: "one-cell" | "two-cell";
  /** The title block as offices vary it: rows this many points high (the block shrinks to fit
   *  them), labels and values at their own sizes, and the block set this far inside the frame. */
  titleLayout?: { rowPt?: number; labelPt?: number; valuePt?: number; insetPt?: number };
  /** N of 1:N. */
  scale: number;
  wallMm?: number;
  /** Text height in points for labels, dimensions and the title block. */
  textPt?: number;
  title?: string;
  number?: string;
  /** The title block's scale text; null leaves it out. */
  scaleText?: string | null;
  /** Dimension chain above the building and its overall dimension; overallMm overrides the sum.
   *  On the left either one dimension (sideMm) or a chain with its overall (sideChain). Extension
   *  lines start extensionFromWallPt (A1 points, 30 unless given) off the walls' centre lines. */
  dimensions?: { chain: number[]; overallMm?: number; sideMm?: number; sideChain?: number[]; extensionFromWallPt?: number };
  notes?: string[];
  /** False leaves the title block's cells and text off the sheet. */
  titleBlock?: boolean;
  /** Member marks as structural plans write them (H-300×300, D22, a bare 400) beside beam lines
   *  that carry no ticks. */
  members?: boolean;
  /** Speckle over the whole sheet, as a scan gives it. */
  noise?: boolean;
  frame?: boolean;
}

export const BUILDING_ORIGIN_PT = { x: 300, y: 400 };

export function sheetOf(plan: AxPlan) {
  return plan.sheet ?? A1;
}

/** Sheet lengths are drawn for A1 and shrink with the sheet; line weights stay as pens draw them. */
function sheetUnit(plan: AxPlan): number {
  return sheetOf(plan).width / A1.width;
}

function originOf(plan: AxPlan) {
  const k = sheetUnit(plan);
  return { x: BUILDING_ORIGIN_PT.x * k, y: BUILDING_ORIGIN_PT.y * k };
}

export function pointsOf(plan: AxPlan, mm: number): number {
  return mm / plan.scale / MM_PER_POINT;
}

/** The room on the centre of its walls, as plans are measured. */
export function centreAreaSqm(room: AxRoom): number {
  return (room.w * room.h) / 1e6;
}

/** The room's inner faces as normalised 0..1 page coordinates. */
export function roomRect(plan: AxPlan, room: AxRoom): { x0: number; y0: number; x1: number; y1: number } {
  const half = (plan.wallMm ?? 200) / 2;
  const origin = originOf(plan), sheet = sheetOf(plan);
  const at = (mm: number, from: number) => from + pointsOf(plan, mm);
  return {
    x0: at(room.x + half, origin.x) / sheet.width,
    y0: at(room.y + half, origin.y) / sheet.height,
    x1: at(room.x + room.w - half, origin.x) / sheet.width,
    y1: at(room.y + room.h - half, origin.y) / sheet.height,
  };
}

/** The analysed region lying within the room's inner faces (a hundredth of the page's slack). */
export function regionWithin<R extends { id: string; polygon: { x: number; y: number }[] }>(plan: AxPlan, room: AxRoom, regions: R[]): R | undefined {
  const { x0, y0, x1, y1 } = roomRect(plan, room);
  return regions.find(
    (r) => r.id !== "outline" && r.polygon.every((p) => p.x >= x0 - 0.01 && p.x <= x1 + 0.01 && p.y >= y0 - 0.01 && p.y <= y1 + 0.01),
  );
}

/** A3 at 1:100 as offices draw it: four rooms, two-level dimension chains, "축척 1:100" in the
 *  title block; its slab on the centre of the outer walls is 10.8 × 9.0 m. */
export const A3_FOUR_ROOMS: AxPlan = {
  sheet: A3,
  scale: 100,
  textPt: 8,
  title: "1층 평면도",
  number: "A-101",
  scaleText: "축척 1:100",
  rooms: [
    { label: "거실", x: 0, y: 0, w: 6000, h: 5000, doorMm: 900 },
    { label: "주방", x: 6000, y: 0, w: 4800, h: 5000 },
    { label: "침실", x: 0, y: 5000, w: 6000, h: 4000 },
    { label: "안방", x: 6000, y: 5000, w: 4800, h: 4000 },
  ],
  dimensions: { chain: [6000, 4800], sideChain: [5000, 4000] },
};
export const A3_FOUR_ROOMS_SLAB_SQM = 10.8 * 9.0;
/** The same slab to the outer faces of the walls, as the scale measures the outline. */
export const A3_FOUR_ROOMS_OUTER_SQM = 11.0 * 9.2;

/** One sheet the proxy must read right, and what it can honestly be asked to read on it. */
export interface AxCase {
  name: string;
  plan: AxPlan;
  /** The slab on the centre of the outer walls, as its overall dimensions give it. */
  slabSqm: number;
  /** The slab to the outer faces of the walls, as the read scale gives it. */
  outerSqm: number;
  /** "1:100" where the title block writes it; null where nothing written gives the scale. */
  writtenScale: string | null;
  /** How far a room dragged at 1,024 px may be off; 2 % unless given (a pixel of A1 at 1:50 is 41 mm). */
  measureTolerance?: number;
}

const SHEETS = [["A3", A3], ["A1", A1]] as const;

/** Four rooms at 1:100 with two-level chains on A3 and A1, at 8, 12 and 24 pt, with the scale
 *  in one title-block cell or in two; office sheets at 1:50 and with the block inside the frame;
 *  a structural plan with member marks beside beam lines and a hatched room; a plan without a
 *  title block. */
export const AX_CASES: AxCase[] = [
  ...SHEETS.flatMap(([sheetName, sheet]) =>
    [8, 12, 24].flatMap((textPt) =>
      (["one-cell", "two-cell"] as const).map((titleStyle) => ({
        name: `${sheetName} ${textPt} pt ${titleStyle}`,
        plan: { ...A3_FOUR_ROOMS, sheet, textPt, titleStyle },
        slabSqm: A3_FOUR_ROOMS_SLAB_SQM,
        outerSqm: A3_FOUR_ROOMS_OUTER_SQM,
        writtenScale: "1:100",
      })),
    ),
  ),
  {
    name: "A3 12 pt structural",
    // One room hatched as well: hatching crossing a wall is no dimension chain.
    plan: { ...A3_FOUR_ROOMS, textPt: 12, members: true, titleStyle: "two-cell", rooms: A3_FOUR_ROOMS.rooms.map((r, i) => (i === 1 ? { ...r, hatch: true } : r)) },
    slabSqm: A3_FOUR_ROOMS_SLAB_SQM,
    outerSqm: A3_FOUR_ROOMS_OUTER_SQM,
    writtenScale: "1:100",
  },
  // Sheets as offices print them: A1 at 1:50 with 10 mm title rows (12 px at 1,024 px), 8 pt
  // labels and 12 pt values; a title block set inside the frame; "S=1:100" at 8 pt.
  ...(["one-cell", "two-cell"] as const).map((titleStyle) => ({
    name: `A1 1:50 10 mm rows ${titleStyle}`,
    plan: { ...A3_FOUR_ROOMS, sheet: A1, scale: 50, scaleText: "축척 1:50", textPt: 10, titleStyle, titleLayout: { rowPt: 28.35, labelPt: 8, valuePt: 12 } },
    slabSqm: A3_FOUR_ROOMS_SLAB_SQM,
    outerSqm: A3_FOUR_ROOMS_OUTER_SQM,
    writtenScale: "1:50",
    measureTolerance: 0.05,
  })),
  // Extension lines from just off the walls, as offices draw them: A3 at 1:100, A1 at 1:50.
  ...([["A3", A3, 100], ["A1", A1, 50]] as const).map(([sheetName, sheet, scale]) => ({
    name: `${sheetName} 1:${scale} extension lines from the walls`,
    plan: {
      ...A3_FOUR_ROOMS,
      sheet,
      scale,
      scaleText: `축척 1:${scale}`,
      textPt: 10,
      titleStyle: "two-cell" as const,
      dimensions: { ...A3_FOUR_ROOMS.dimensions!, extensionFromWallPt: 8 },
    },
    slabSqm: A3_FOUR_ROOMS_SLAB_SQM,
    outerSqm: A3_FOUR_ROOMS_OUTER_SQM,
    writtenScale: `1:${scale}`,
    measureTolerance: scale === 50 ? 0.05 : undefined,
  })),
  {
    name: "A3 8 pt title block inside the frame",
    plan: { ...A3_FOUR_ROOMS, textPt: 8, titleStyle: "two-cell", titleLayout: { insetPt: 12, rowPt: 20, labelPt: 8, valuePt: 10 } },
    slabSqm: A3_FOUR_ROOMS_SLAB_SQM,
    outerSqm: A3_FOUR_ROOMS_OUTER_SQM,
    writtenScale: "1:100",
  },
  {
    name: "A3 8 pt S=1:100",
    plan: { ...A3_FOUR_ROOMS, textPt: 8, titleStyle: "one-cell", scaleText: "S=1:100" },
    slabSqm: A3_FOUR_ROOMS_SLAB_SQM,
    outerSqm: A3_FOUR_ROOMS_OUTER_SQM,
    writtenScale: "1:100",
  },
  {
    name: "A3 12 pt no title block",
    plan: { ...A3_FOUR_ROOMS, textPt: 12, titleBlock: false },
    slabSqm: A3_FOUR_ROOMS_SLAB_SQM,
    outerSqm: A3_FOUR_ROOMS_OUTER_SQM,
    writtenScale: null,
  },
];

function painter(page: PDFPage, font: PDFFont, height: number) {
  const black = rgb(0, 0, 0);
  return {
    line(x1: number, y1: number, x2: number, y2: number, thickness: number) {
      page.drawLine({ start: { x: x1, y: height - y1 }, end: { x: x2, y: height - y2 }, thickness, color: black });
    },
    /** Text centred on (x, y), from the top-left corner; upright or turned to read upwards. */
    text(value: string, x: number, y: number, size: number, upwards = false) {
      const width = font.widthOfTextAtSize(value, size);
      if (upwards) page.drawText(value, { x: x + size * 0.35, y: height - y - width / 2, size, font, color: black, rotate: degrees(90) });
      else page.drawText(value, { x: x - width / 2, y: height - y - size * 0.35, size, font, color: black });
    },
  };
}

export async function axPlanPdf(plan: AxPlan): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  pdf.registerFontkit(fontkit);
  const font = await pdf.embedFont(await readFile(FONT), { subset: false });
  const sheet = sheetOf(plan), k = sheetUnit(plan), origin = originOf(plan);
  const page = pdf.addPage([sheet.width, sheet.height]);
  const draw = painter(page, font, sheet.height);
  const size = plan.textPt ?? 24;
  const wall = pointsOf(plan, plan.wallMm ?? 200);
  const X = (mm: number) => origin.x + pointsOf(plan, mm);
  const Y = (mm: number) => origin.y + pointsOf(plan, mm);
  // A1 sheet positions, shrunk with the sheet.
  const at = (a1: number) => a1 * k;
  const fromRight = (a1: number) => sheet.width - (A1.width - a1) * k;
  const fromBottom = (a1: number) => sheet.height - (A1.height - a1) * k;

  if (plan.frame ?? true) {
    const [left, top, right, bottom] = [at(30), at(30), fromRight(2354), fromBottom(1654)];
    for (const [x1, y1, x2, y2] of [[left, top, right, top], [right, top, right, bottom], [right, bottom, left, bottom], [left, bottom, left, top]] as const)
      draw.line(x1, y1, x2, y2, 2);
  }
  if ((plan.frame ?? true) && (plan.titleBlock ?? true)) {
    const rows: [string, string][] = [];
    if (plan.title) rows.push(["도면명", plan.title]);
    if (plan.number) rows.push(["도면번호", plan.number]);
    if (plan.scaleText !== null) rows.push(plan.scaleText ? ["", plan.scaleText] : ["SCALE", `1:${plan.scale}`]);
    const layout = plan.titleLayout ?? {};
    const inset = layout.insetPt ?? 0;
    const right = fromRight(2354) - inset, bottom = fromBottom(1654) - inset;
    // Title block cells in the bottom-right corner: three rows from a fixed top, or rows of the
    // layout's height that the block shrinks to.
    const row = layout.rowPt ?? at(90);
    const blockLeft = fromRight(1600);
    const blockTop = layout.rowPt ? bottom - rows.length * row : fromBottom(1380);
    draw.line(blockLeft, blockTop, right, blockTop, 2);
    draw.line(blockLeft, blockTop, blockLeft, bottom, 2);
    if (inset) {
      draw.line(right, blockTop, right, bottom, 2);
      draw.line(blockLeft, bottom, right, bottom, 2);
    }
    for (let i = 1; i < (layout.rowPt ? rows.length : 3); i++) draw.line(blockLeft, blockTop + i * row, right, blockTop + i * row, 1);
    const [labelPt, valuePt] = [layout.labelPt ?? size * 1.2, layout.valuePt ?? size * 1.2];
    if (plan.titleStyle === "two-cell") {
      const split = blockLeft + (right - blockLeft) * 0.3;
      draw.line(split, blockTop, split, bottom, 1);
      rows.forEach(([label, value], i) => {
        const y = blockTop + row / 2 + i * row;
        draw.text(label || "축척", (blockLeft + split) / 2, y, labelPt);
        draw.text(label ? value : value.replace(/^\S+\s+/, ""), (split + right) / 2, y, valuePt);
      });
    } else {
      const text = ([label, value]: [string, string]) => (!label ? value : label === "SCALE" ? `${label} ${value}` : `${label}: ${value}`);
      rows.forEach((cells, i) => draw.text(text(cells), (blockLeft + right) / 2, blockTop + row / 2 + i * row, valuePt));
    }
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
    if (plan.members) {
      // A beam line across the room's upper third with its size, a short one with a bare 400.
      const beamY = y0 + (y1 - y0) / 3, left = x0 + (x1 - x0) * 0.2, right = x1 - (x1 - x0) * 0.2;
      draw.line(left, beamY, right, beamY, 0.5);
      draw.text("H-300×300", (left + right) / 2, beamY - size * 0.9, size);
      const stubY = y0 + (y1 - y0) * 0.75;
      draw.line(left, stubY, left + (right - left) * 0.4, stubY, 0.5);
      draw.text("400", left + (right - left) * 0.2, stubY - size * 0.9, size);
      draw.text("D22", right - size * 2, stubY, size);
    }
  }

  if (plan.dimensions) {
    const { chain, sideChain } = plan.dimensions;
    const fromWall = at(plan.dimensions.extensionFromWallPt ?? 30);
    const tick = (x: number, y: number) => draw.line(x - at(8), y + at(8), x + at(8), y - at(8), 1);
    const sum = (values: number[]) => values.reduce((a, b) => a + b, 0);
    // The chains stand off the building and each other by at least three text heights.
    const [standOff, between] = [Math.max(at(90), size * 3.2), Math.max(at(80), size * 2.8)];
    const chainY = Y(0) - standOff;
    const overallY = chainY - between;
    let along = 0;
    draw.line(X(0), chainY, X(sum(chain)), chainY, 0.8);
    tick(X(0), chainY);
    for (const mm of chain) {
      draw.text(mm.toLocaleString("en-US"), X(along + mm / 2), chainY - size * 0.9, size);
      along += mm;
      tick(X(along), chainY);
    }
    const overall = plan.dimensions.overallMm ?? along;
    draw.line(X(0), overallY, X(along), overallY, 0.8);
    tick(X(0), overallY);
    tick(X(along), overallY);
    draw.text(overall.toLocaleString("en-US"), X(along / 2), overallY - size * 0.9, size);
    // Extension lines from the building's top face: the outer two up past the overall line,
    // the inner ones just past the chain.
    chain.forEach((_, i) => {
      const mm = sum(chain.slice(0, i + 1));
      draw.line(X(mm), Y(0) - fromWall, X(mm), (i === chain.length - 1 ? overallY : chainY) - at(10), 0.5);
    });
    draw.line(X(0), Y(0) - fromWall, X(0), overallY - at(10), 0.5);
    const side = sideChain ? sum(sideChain) : plan.dimensions.sideMm;
    if (side) {
      const sideX = X(0) - standOff;
      const outerX = sideChain ? sideX - between : sideX;
      const level = (x: number, parts: number[]) => {
        draw.line(x, Y(0), x, Y(sum(parts)), 0.8);
        tick(x, Y(0));
        let down = 0;
        for (const mm of parts) {
          draw.text(mm.toLocaleString("en-US"), x - size * 0.9, Y(down + mm / 2), size, true);
          down += mm;
          tick(x, Y(down));
        }
      };
      if (sideChain) level(sideX, sideChain);
      level(outerX, [side]);
      const stops = sideChain ? sideChain.map((_, i) => sum(sideChain.slice(0, i + 1))) : [side];
      draw.line(X(0) - fromWall, Y(0), outerX - at(10), Y(0), 0.5);
      stops.forEach((mm, i) => draw.line(X(0) - fromWall, Y(mm), (i === stops.length - 1 ? outerX : sideX) - at(10), Y(mm), 0.5));
    }
  }

  (plan.notes ?? []).forEach((note, i) => draw.text(note, at(800), fromBottom(1450) + i * size * 1.8, size));

  if (plan.noise) {
    let seed = 7;
    const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
    for (let i = 0; i < 4000; i++) {
      const x = at(40 + random() * 2300), y = at(40 + random() * 1600);
      draw.line(x, y, x + 1.5 * k, y + 1.5 * k, 1.5 * k);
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

export interface TitleBlockRequest {
  region: PageRegion;
  dpi: number;
}

/** What the proxy asks for beside its answer, or in a refusal's details header. */
async function readAnswer(response: Response) {
  const text = await response.text();
  const details = response.ok ? JSON.parse(text) : JSON.parse(response.headers.get("norvane-refusal-details") ?? "{}");
  return { status: response.status, text, titleBlockRequest: (details as { titleBlockRequest?: TitleBlockRequest }).titleBlockRequest };
}

/** Asks as the client does: where the proxy wants the title block at print resolution, the part
 *  of the page it names is rendered from the PDF and the request sent again with it. */
export async function askWithTitleBlock(send: (body: Record<string, unknown>) => Promise<Response>, body: Record<string, unknown>, pdf: Uint8Array) {
  const first = await readAnswer(await send(body));
  const wanted = first.titleBlockRequest;
  if (!wanted) return { ...first, cropSent: false };
  const crop = await renderRegionAsClient(pdf, wanted.region, wanted.dpi);
  const second = await readAnswer(await send({ ...body, titleBlockImageBase64: crop.toString("base64"), titleBlockRegion: wanted.region }));
  return { ...second, cropSent: true };
}

let pdfium: Promise<PDFiumEngine> | undefined;

/** The first page as the client renders it: PDFium at the client's scale for `longest` pixels,
 *  sent as a grey PNG (Node has no JPEG encoder; the client's JPEG at 0.85 differs by its
 *  compression noise only). */
export async function renderAsClient(pdf: Uint8Array, longest: number): Promise<Buffer> {
  const doc = await openWithPdfium(pdf);
  try {
    const bitmap = await doc.renderBitmap(0, pageImageScale(doc.getPageSize(0), longest));
    return greyPng(bitmap.data, bitmap.width, bitmap.height);
  } finally {
    doc.close();
  }
}

/** The part of the first page the proxy asked for, rendered by the client's path at the dpi. */
export async function renderRegionAsClient(pdf: Uint8Array, region: PageRegion, dpi: number): Promise<Buffer> {
  const doc = await openWithPdfium(pdf);
  try {
    const bitmap = doc.renderRegion(0, dpi / 72, region);
    return greyPng(bitmap.data, bitmap.width, bitmap.height);
  } finally {
    doc.close();
  }
}

async function openWithPdfium(pdf: Uint8Array) {
  pdfium ??= createPDFEngine({
    wasmBinary: readFileSync(createRequire(import.meta.url).resolve("@hyzyla/pdfium/pdfium.wasm")).buffer as ArrayBuffer,
  });
  return (await pdfium).loadDocument(pdf);
}

function greyPng(rgba: Uint8Array, width: number, height: number): Buffer {
  const rows = Buffer.alloc((width + 1) * height);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      rows[y * (width + 1) + 1 + x] = Math.round(0.299 * rgba[i]! + 0.587 * rgba[i + 1]! + 0.114 * rgba[i + 2]!);
    }
  const chunk = (type: string, data: Buffer) => {
    const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc32(body), body.length + 4);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 0, 0, 0, 0], 8); // 8-bit grey
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header), chunk("IDAT", deflateSync(rows)), chunk("IEND", Buffer.alloc(0))]);
}

export async function planImage(plan: AxPlan, longest: number): Promise<string> {
  return (await renderJpeg(await axPlanPdf(plan), longest)).toString("base64");
}
