import { PDFDocument, rgb, type PDFFont, type PDFPage } from "pdf-lib";
import type { FontCache } from "../documents/fonts";
import { fitText } from "./pdfText";
import { embedReportFont, printable, utcDate } from "./reportFont";

export interface QuantityChangeRow {
  statusLabel: string;
  subject: string;
  label: string;
  measureKindLabel: string;
  unit: string;
  beforeQty: number;
  afterQty: number;
  deltaQty: number;
  beforeAmount: number;
  afterAmount: number;
  deltaAmount: number;
  runningAmount: number;
}

export interface QuantityChangeSummary {
  addedCount: number;
  removedCount: number;
  changedCount: number;
  beforeAmount: number;
  afterAmount: number;
  netAmount: number;
}

export interface QuantityChangeLabels {
  title: string;
  generatedAt: string;
  beforeName: string;
  afterName: string;
  /** Eleven column heads, in the table's order. */
  columns: readonly string[];
  summaryTitle: string;
  summaryAdded: (n: number) => string;
  summaryRemoved: (n: number) => string;
  summaryChanged: (n: number) => string;
  summaryNet: (money: string) => string;
  empty: string;
}

export interface QuantityChangeInput {
  rows: readonly QuantityChangeRow[];
  summary: QuantityChangeSummary;
  labels: QuantityChangeLabels;
  koreanFontBytes?: Uint8Array | null;
  fontUrl?: string;
  generatedDate?: string;
}

const PAGE: [number, number] = [841.89, 595.28];
const MARGIN = 36;
const TITLE = rgb(0.08, 0.09, 0.1);
const MUTED = rgb(0.4, 0.43, 0.48);
const BODY = rgb(0.12, 0.13, 0.15);
const HEAD_FILL = rgb(0.93, 0.95, 0.97);
const HEAD_TEXT = rgb(0.25, 0.28, 0.33);
const RULE = rgb(0.9, 0.91, 0.93);
const SEPARATOR = "   ·   ";
const COLUMNS: readonly { width: number; right?: boolean }[] = [
  { width: 44 },
  { width: 80 },
  { width: 150 },
  { width: 50 },
  { width: 70, right: true },
  { width: 70, right: true },
  { width: 64, right: true },
  { width: 78, right: true },
  { width: 78, right: true },
  { width: 70, right: true },
  { width: 76, right: true },
];
const HEAD_HEIGHT = 24;
const ROW_HEIGHT = 20;
const CELL_SIZE = 8.5;

const qty = new Intl.NumberFormat("ko-KR", { minimumFractionDigits: 2, maximumFractionDigits: 2 });
const whole = new Intl.NumberFormat("ko-KR", { maximumFractionDigits: 0 });
const money = (v: number): string => {
  const r = Math.round(v);
  return `${r < 0 ? "-" : ""}₩${whole.format(Math.abs(r))}`;
};
const signed = (v: number, format: Intl.NumberFormat, decimals: number): string => {
  if (Math.abs(v) < 0.5 * 10 ** -decimals) return "0";
  return (v > 0 ? "+" : "") + format.format(v);
};

const cache: FontCache = new Map();

export async function buildQuantityChangePdf(input: QuantityChangeInput): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const font = await embedReportFont(doc, cache, input);
  const { labels } = input;
  const contentWidth = PAGE[0] - 2 * MARGIN;
  let page: PDFPage = doc.addPage(PAGE);
  let y = PAGE[1] - MARGIN;
  const text = (p: PDFPage, value: string, x: number, at: number, size: number, color = BODY, f: PDFFont = font) =>
    p.drawText(printable(f, value), { x, y: at, size, font: f, color });

  y -= 17;
  text(page, labels.title, MARGIN, y, 17, TITLE);
  y -= 20;
  const meta = `${labels.generatedAt} ${input.generatedDate ?? utcDate()}${SEPARATOR}${labels.beforeName}: ${labels.beforeName}  →  ${labels.afterName}: ${labels.afterName}`;
  text(page, fitText(printable(font, meta), font, 10, contentWidth), MARGIN, y, 10, MUTED);
  y -= 16;

  const header = () => {
    page.drawRectangle({ x: MARGIN, y: y - HEAD_HEIGHT, width: contentWidth, height: HEAD_HEIGHT, color: HEAD_FILL });
    drawCells(labels.columns, y - HEAD_HEIGHT + 8, HEAD_TEXT);
    y -= HEAD_HEIGHT;
  };
  const drawCells = (cells: readonly string[], baseline: number, color = BODY) => {
    let x = MARGIN;
    COLUMNS.forEach((column, i) => {
      const value = fitText(printable(font, cells[i] ?? ""), font, CELL_SIZE, column.width - 6);
      const left = column.right ? x + column.width - 3 - font.widthOfTextAtSize(value, CELL_SIZE) : x + 3;
      text(page, value, left, baseline, CELL_SIZE, color);
      x += column.width;
    });
  };
  const newPage = () => {
    page = doc.addPage(PAGE);
    y = PAGE[1] - MARGIN;
  };

  header();
  if (input.rows.length === 0) {
    y -= 20;
    text(page, labels.empty, MARGIN, y, 11, MUTED);
  }
  for (const row of input.rows) {
    if (y - ROW_HEIGHT < MARGIN + 40) {
      newPage();
      header();
    }
    drawCells(
      [
        row.statusLabel,
        row.subject,
        row.label,
        row.measureKindLabel,
        qty.format(row.beforeQty),
        qty.format(row.afterQty),
        signed(row.deltaQty, qty, 2),
        money(row.beforeAmount),
        money(row.afterAmount),
        signed(Math.round(row.deltaAmount), whole, 0),
        money(row.runningAmount),
      ],
      y - ROW_HEIGHT + 7,
    );
    y -= ROW_HEIGHT;
    page.drawLine({ start: { x: MARGIN, y }, end: { x: MARGIN + contentWidth, y }, thickness: 0.3, color: RULE });
  }

  if (y - 80 < MARGIN) newPage();
  y -= 28;
  text(page, labels.summaryTitle, MARGIN, y, 12, TITLE);
  const { summary } = input;
  for (const line of [
    labels.summaryAdded(summary.addedCount),
    labels.summaryRemoved(summary.removedCount),
    labels.summaryChanged(summary.changedCount),
    labels.summaryNet(money(summary.netAmount)),
  ]) {
    y -= 16;
    text(page, line, MARGIN, y, 10, HEAD_TEXT);
  }
  return doc.save();
}
