// The company-template report: the template's filled sections in stored order, each a text
// and a table (with a photo column when the section has photos), then the summary.
import type { PDFDocument, PDFImage } from "pdf-lib";
import { sniffImage } from "../imageSniff";
import { photoColumnOf } from "../sections/photoColumn";
import { COLOR, SIZE, type ReportCanvas } from "./canvas";
import { drawBlocks, drawEmpty, drawHeaderBand, shaded, sum, ROW_HEIGHT, type Cells } from "./blocks";
import { drawPeriodHeading, newPeriodCanvas, periodLayout, textBlock, type PeriodReportPdfInput, type PeriodReportPdfLabels } from "./periodReport";

export interface TemplatePhoto {
  bytes: Uint8Array;
}

/** A filled section as the report keeps it; anything may be missing or malformed. */
export interface TemplateFilledSection {
  title?: unknown;
  kind?: unknown;
  text?: unknown;
  table?: { head?: unknown; rows?: unknown } | null;
}

export interface TemplateSnapshot {
  templateName?: string | null;
  filled?: readonly TemplateFilledSection[];
}

export type TemplateReportPdfLabels = Pick<PeriodReportPdfLabels, "period" | "status" | "generatedAt" | "empty">;

export interface TemplateReportPdfInput extends PeriodReportPdfInput<TemplateSnapshot, TemplateReportPdfLabels> {
  summaryTitle: string | null;
  /** Per section title, one photo per table row (or null). */
  photos?: Readonly<Record<string, readonly (TemplatePhoto | null)[]>>;
}

const PHOTO_ROW = 120;
const MEASURED_ROWS = 200;
const AUTO_PADDING = 10;

const cellsOf = (value: unknown): string[] => (Array.isArray(value) ? value.map((c) => (c === null || c === undefined ? "" : String(c))) : []);

/** The first cell filled and any others blank (a zone's one-cell row too): a heading row inside a table. */
export const isGroupRow = (cells: Cells): boolean => cells.length > 0 && cells[0]!.trim() !== "" && cells.slice(1).every((c) => c.trim() === "");

/** The fixed column pattern for `n` columns over `width`. */
export function fixedWidths(n: number, width: number): number[] {
  switch (n) {
    case 0:
      return [];
    case 1:
      return [width];
    case 2:
      return [110, width - 110];
    case 3:
      return [70, width - 160, 90];
    case 4:
      return [70, width - 210, 70, 70];
    default:
      return [60, width - 60 * (n - 1), ...Array.from({ length: n - 2 }, () => 60)];
  }
}

export interface TableSizing {
  widths: number[];
  headSize: number;
  cellSize: number;
}

/** Widths from the texts: each column's widest text, shared out when they fit, else shrunk with the fonts. */
export function automaticWidths(head: Cells, rows: readonly Cells[], available: number, measure: (text: string, size: number) => number): TableSizing {
  const measured = rows.slice(0, MEASURED_ROWS);
  const natural = head.map((h, column) => {
    let widest = measure(h, SIZE.head);
    for (const row of measured) {
      if (column === 0 && isGroupRow(row)) continue;
      widest = Math.max(widest, measure(row[column] ?? "", SIZE.body));
    }
    return Math.max(10, widest) + AUTO_PADDING;
  });
  const total = sum(natural);
  if (total <= available) {
    const spare = (available - total) / Math.max(1, natural.length);
    return { widths: natural.map((w) => w + spare), headSize: SIZE.head, cellSize: SIZE.body };
  }
  const k = Math.max(0.6, available / total);
  let widths = natural.map((w) => w * k);
  const scaled = sum(widths);
  if (scaled > available) widths = widths.map((w) => (w * available) / scaled);
  return { widths, headSize: Math.max(6, SIZE.head * k), cellSize: Math.max(6, SIZE.body * k) };
}

/** Column widths; with photos, `photoColumn` gets the photo width and the others share the rest. */
export function templateTableSizing(
  head: Cells,
  rows: readonly Cells[],
  photoColumn: number | null,
  width: number,
  measure: (text: string, size: number) => number,
): TableSizing {
  const n = head.length;
  const fixed = (widths: number[]): TableSizing => ({ widths, headSize: SIZE.head, cellSize: SIZE.body });
  if (photoColumn === null) return n >= 5 ? automaticWidths(head, rows, width, measure) : fixed(fixedWidths(n, width));
  const photo = Math.min(190, Math.max(90, width * 0.37));
  const without = <T,>(list: readonly T[]): T[] => list.filter((_, i) => i !== photoColumn);
  const withPhoto = (widths: number[]): number[] => [...widths.slice(0, photoColumn), photo, ...widths.slice(photoColumn)];
  if (n >= 5) {
    const rest = automaticWidths(without(head), rows.map(without), width - photo, measure);
    return { ...rest, widths: withPhoto(rest.widths) };
  }
  return fixed(withPhoto(fixedWidths(n - 1, width - photo)));
}

/** Every distinct picture embedded once; one that is no PNG or JPEG, or fails, is none. */
async function embedPhotos(doc: PDFDocument, photos: TemplateReportPdfInput["photos"]): Promise<Map<Uint8Array, PDFImage | null>> {
  const embedded = new Map<Uint8Array, PDFImage | null>();
  for (const list of Object.values(photos ?? {})) {
    for (const photo of list) {
      if (!photo || embedded.has(photo.bytes)) continue;
      const kind = sniffImage(photo.bytes)?.type;
      let image: PDFImage | null = null;
      try {
        if (kind === "png") image = await doc.embedPng(photo.bytes);
        else if (kind === "jpeg") image = await doc.embedJpg(photo.bytes);
      } catch {
        image = null;
      }
      embedded.set(photo.bytes, image);
    }
  }
  return embedded;
}

interface TableDraw {
  title: string;
  head: Cells;
  rows: readonly Cells[];
  photos: readonly (PDFImage | null)[] | null;
  empty: string;
}

function drawTemplateTable(canvas: ReportCanvas, table: TableDraw): void {
  canvas.ensure(48);
  canvas.down(16);
  canvas.text(table.title, canvas.left, canvas.y, { size: SIZE.caption, color: COLOR.caption });
  if (table.rows.length === 0) {
    canvas.down(16);
    drawEmpty(canvas, table.empty, canvas.left);
    canvas.down(8);
    return;
  }
  const withPhotos = table.photos !== null;
  const photoColumn = withPhotos ? photoColumnOf(table.head, table.rows, (r) => !!table.photos?.[r]) : null;
  const { widths, headSize, cellSize } = templateTableSizing(table.head, table.rows, photoColumn, canvas.contentWidth, (t, s) => canvas.width(t, s));
  const wide = table.head.length >= 5 && !withPhotos;
  const heightOf = (index: number) => (table.photos?.[index] ? PHOTO_ROW : ROW_HEIGHT);
  const band = () => {
    canvas.down(ROW_HEIGHT);
    drawHeaderBand(canvas, table.head, widths, ROW_HEIGHT, 5, 8, headSize);
  };
  canvas.ensure(20);
  // The first row starts only where the header and that row both fit.
  if (canvas.y - ROW_HEIGHT - heightOf(0) < canvas.margin) canvas.newPage();
  band();
  table.rows.forEach((cells, index) => {
    const height = heightOf(index);
    if (canvas.ensure(height)) band();
    const top = canvas.y;
    canvas.down(height);
    if (shaded(index)) canvas.fill(canvas.left, canvas.y, sum(widths), height, COLOR.zebra);
    const textY = height === PHOTO_ROW ? top - 13 : canvas.y + 5;
    const style = { size: cellSize };
    if ((wide || cells.length === 1) && isGroupRow(cells)) {
      canvas.text(cells[0]!, canvas.left + 4, textY, style, sum(widths) - 8);
      return;
    }
    let x = canvas.left;
    let photoX = canvas.left;
    widths.forEach((w, column) => {
      if (column === photoColumn) photoX = x;
      canvas.text(cells[column] ?? "", x + 4, textY, style, w - 8);
      x += w;
    });
    const photo = table.photos?.[index];
    if (photo && photoColumn !== null) drawPhoto(canvas, photo, photoX, canvas.y, widths[photoColumn]!, height);
  });
  canvas.down(8);
}

/** Fitted inside the cell less 4 on every side, centred, never smaller than 1 × 1. */
function drawPhoto(canvas: ReportCanvas, image: PDFImage, x: number, y: number, width: number, height: number): void {
  const boxW = width - 8;
  const boxH = height - 8;
  const scale = Math.min(boxW / image.width, boxH / image.height);
  const w = Math.max(1, image.width * scale);
  const h = Math.max(1, image.height * scale);
  canvas.page.drawImage(image, { x: x + 4 + (boxW - w) / 2, y: y + 4 + (boxH - h) / 2, width: w, height: h });
}

export async function buildTemplateReportPdf(input: TemplateReportPdfInput): Promise<Uint8Array> {
  const canvas = await newPeriodCanvas(input);
  const layout = periodLayout(input.labels.empty);
  const embedded = await embedPhotos(canvas.doc, input.photos);
  drawPeriodHeading(canvas, { ...input, heading: input.data.templateName?.trim() || "—" });
  for (const section of input.data.filled ?? []) {
    if (typeof section.title !== "string") continue;
    const text = typeof section.text === "string" ? section.text : "";
    const hasText = text.trim() !== "";
    if (hasText) drawBlocks(canvas, [textBlock(section.title, text)], layout);
    const head = cellsOf(section.table?.head);
    if (head.length === 0) continue;
    // Photos follow the stored rows, so they are paired before malformed rows drop out.
    const stored = Array.isArray(section.table?.rows) ? (section.table.rows as unknown[]) : [];
    const kept = stored.flatMap((row, index) => (Array.isArray(row) ? [{ cells: cellsOf(row), index }] : []));
    const rows = kept.map((row) => row.cells);
    const photos = input.photos?.[section.title];
    const photoOf = (index: number) => {
      const photo = photos?.[index];
      return photo ? (embedded.get(photo.bytes) ?? null) : null;
    };
    const attached = photos?.some((p) => p) ? kept.map((row) => photoOf(row.index)) : null;
    drawTemplateTable(canvas, { title: hasText ? "" : section.title, head, rows, photos: attached, empty: input.labels.empty });
  }
  if (input.summary && input.summary.trim() !== "") drawBlocks(canvas, [textBlock(input.summaryTitle?.trim() || "—", input.summary)], layout);
  return canvas.doc.save();
}
