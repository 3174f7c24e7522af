// Titled blocks of the sectioned reports: a table {title, head, rows} or a text {title, value}.
// The form reports (daily log, safety inspection, project status) and the period reports
// space them differently; both variants live here.
import { COLOR, SIZE, type ReportCanvas } from "./canvas";
import { wrapText } from "./text";

export type Cells = readonly string[];

export type Block =
  | { kind: "table"; title: string; head: Cells; rows: readonly Cells[]; widths?: readonly number[] }
  | { kind: "text"; title: string; value: string };

export interface BlockLayout {
  variant: "form" | "period";
  empty: string;
  /** Space after a table. */
  tableGap: number;
  /** Cell texts drawn as they are, fitted to the column less 8, or wrapped to it. */
  cells: "plain" | "fit" | "wrap";
  /** Column widths when the block gives none; equal columns otherwise. */
  widths?: (block: Extract<Block, { kind: "table" }>, width: number) => readonly number[];
}

export const ROW_HEIGHT = 18;
const WRAP_LINE = 13;
const WRAP_PADDING = 5;

export const equalWidths = (count: number, width: number): number[] => Array.from({ length: count }, () => width / Math.max(1, count));

/** The zebra rule: every second row (the second, fourth, ...) is shaded. */
export const shaded = (rowIndex: number): boolean => rowIndex % 2 === 1;

/** A header band `height` high whose bottom is at the canvas position, texts `lift` above it. */
export function drawHeaderBand(canvas: ReportCanvas, head: Cells, widths: readonly number[], height: number, lift: number, fit?: number, size: number = SIZE.head): void {
  canvas.fill(canvas.left, canvas.y, sum(widths), height, COLOR.headFill);
  let x = canvas.left;
  head.forEach((text, i) => {
    const w = widths[i] ?? 0;
    canvas.text(text, x + 4, canvas.y + lift, { size, color: COLOR.headText }, fit === undefined ? undefined : w - fit);
    x += w;
  });
}

export const sum = (values: readonly number[]): number => values.reduce((a, b) => a + b, 0);

function drawTitle(canvas: ReportCanvas, block: Block, layout: BlockLayout): void {
  if (layout.variant === "form") {
    canvas.ensure(40);
    canvas.down(18);
    canvas.text(block.title, canvas.left, canvas.y, { size: SIZE.section, color: COLOR.title });
    canvas.down(6);
  } else if (block.kind === "text") {
    canvas.ensure(40);
    canvas.down(18);
    canvas.text(block.title, canvas.left, canvas.y, { size: SIZE.section, color: COLOR.title });
  } else {
    canvas.ensure(48);
    canvas.down(16);
    canvas.text(block.title, canvas.left, canvas.y, { size: SIZE.caption, color: COLOR.caption });
  }
}

export function drawEmpty(canvas: ReportCanvas, label: string, x: number): void {
  canvas.text(label, x, canvas.y, { size: SIZE.empty, color: COLOR.muted });
}

function drawTextBlock(canvas: ReportCanvas, value: string, layout: BlockLayout): void {
  const text = value.trim();
  const period = layout.variant === "period";
  const x = canvas.left + (period ? 4 : 2);
  if (text === "") {
    canvas.down(14);
    drawEmpty(canvas, layout.empty, canvas.left + 2);
  } else {
    const step = period ? 15 : 14;
    for (const line of wrapText(text, canvas.font, SIZE.body, canvas.contentWidth - (period ? 8 : 4))) {
      canvas.ensure(step + 1);
      canvas.down(step);
      canvas.text(line, x, canvas.y, { size: SIZE.body });
    }
  }
  canvas.down(4);
}

function drawPlainRow(canvas: ReportCanvas, cells: Cells, widths: readonly number[], index: number, fit: boolean): void {
  canvas.ensure(ROW_HEIGHT);
  canvas.down(ROW_HEIGHT);
  if (shaded(index)) canvas.fill(canvas.left, canvas.y, sum(widths), ROW_HEIGHT, COLOR.zebra);
  let x = canvas.left;
  widths.forEach((w, i) => {
    canvas.text(cells[i] ?? "", x + 4, canvas.y + 5, { size: SIZE.body }, fit ? w - 8 : undefined);
    x += w;
  });
}

/** The most lines a wrapped row may hold on one page: whole lines between the margins, less the padding. */
export const maxRowLines = (canvas: ReportCanvas): number =>
  Math.floor((canvas.pageSize[1] - 2 * canvas.margin - WRAP_PADDING) / WRAP_LINE);

/** A row of wrapped cells; one taller than a page goes on as continuation rows with its shading. */
function drawWrappedRow(canvas: ReportCanvas, cells: Cells, widths: readonly number[], index: number): void {
  const columns = widths.map((w, i) => wrapText(cells[i] ?? "", canvas.font, SIZE.body, w - 8));
  const lines = Math.max(1, ...columns.map((c) => c.length));
  const perRow = maxRowLines(canvas);
  for (let from = 0; from < lines; from += perRow) {
    const count = Math.min(perRow, lines - from);
    const height = count * WRAP_LINE + WRAP_PADDING;
    canvas.ensure(height);
    const top = canvas.y;
    canvas.down(height);
    if (shaded(index)) canvas.fill(canvas.left, canvas.y, sum(widths), height, COLOR.zebra);
    let x = canvas.left;
    columns.forEach((column, i) => {
      column.slice(from, from + count).forEach((line, k) => {
        canvas.text(line, x + 4, top - WRAP_LINE * (k + 1), { size: SIZE.body });
      });
      x += widths[i] ?? 0;
    });
  }
}

function drawTable(canvas: ReportCanvas, block: Extract<Block, { kind: "table" }>, layout: BlockLayout): void {
  if (block.rows.length === 0) {
    canvas.down(16);
    drawEmpty(canvas, layout.empty, canvas.left);
  } else {
    const width = canvas.contentWidth;
    const widths = block.widths ?? layout.widths?.(block, width) ?? equalWidths(block.head.length, width);
    canvas.ensure(20);
    canvas.down(ROW_HEIGHT);
    drawHeaderBand(canvas, block.head, widths, ROW_HEIGHT, 5, layout.cells === "plain" ? undefined : 8);
    block.rows.forEach((cells, index) => {
      if (layout.cells === "wrap") drawWrappedRow(canvas, cells, widths, index);
      else drawPlainRow(canvas, cells, widths, index, layout.cells === "fit");
    });
  }
  canvas.down(layout.tableGap);
}

export function drawBlocks(canvas: ReportCanvas, blocks: readonly Block[], layout: BlockLayout): void {
  for (const block of blocks) {
    drawTitle(canvas, block, layout);
    if (block.kind === "text") drawTextBlock(canvas, block.value, layout);
    else drawTable(canvas, block, layout);
  }
}

/** The document title and its meta lines, as the form reports start. */
export function drawHeading(canvas: ReportCanvas, title: string, lines: readonly string[]): void {
  canvas.down(SIZE.title);
  canvas.text(title, canvas.left, canvas.y, { size: SIZE.title, color: COLOR.title }, canvas.contentWidth);
  canvas.down(8);
  for (const line of lines) {
    canvas.down(14);
    canvas.text(line, canvas.left, canvas.y, { size: SIZE.meta, color: COLOR.muted }, canvas.contentWidth);
  }
  canvas.down(4);
}
