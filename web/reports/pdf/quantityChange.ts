// The quantity/cost change report of a takeoff difference, landscape: one row per changed
// takeoff with its quantities and amounts, then the summary.
import { formatDeltaAmount, formatDeltaQuantity, formatSignedMoney } from "../../markups/takeoff/diffFormat";
import { A4_LANDSCAPE, COLOR, generatedDateOf, newReport, SEPARATOR, type ReportCanvas } from "./canvas";
import type { ReportCommon } from "./common";
import { embedReportFont } from "./font";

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

export interface QuantityChangeInput extends ReportCommon {
  rows: readonly QuantityChangeRow[];
  summary: QuantityChangeSummary;
  labels: QuantityChangeLabels;
}

// The columns' own widths add up to 830 points, past the 769.89 between the margins; they
// are scaled to the page so the last columns stay on it.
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
const MARGIN = 36;
const HEAD_HEIGHT = 24;
const ROW_HEIGHT = 20;
const CELL_SIZE = 8.5;

const quantity = new Intl.NumberFormat("ko-KR", { minimumFractionDigits: 2, maximumFractionDigits: 2 });

function drawCells(canvas: ReportCanvas, cells: readonly string[], widths: readonly number[], baseline: number, color = COLOR.body): void {
  let x = canvas.left;
  COLUMNS.forEach((column, i) => {
    const w = widths[i]!;
    const style = { size: CELL_SIZE, color };
    if (column.right) canvas.textRight(cells[i] ?? "", x + w - 3, baseline, style, w - 6);
    else canvas.text(cells[i] ?? "", x + 3, baseline, style, w - 6);
    x += w;
  });
}

export async function buildQuantityChangePdf(input: QuantityChangeInput): Promise<Uint8Array> {
  const { labels, summary } = input;
  const canvas = await newReport((doc) => embedReportFont(doc, input), A4_LANDSCAPE, MARGIN);
  const natural = COLUMNS.reduce((sum, c) => sum + c.width, 0);
  const widths = COLUMNS.map((c) => (c.width * Math.min(1, canvas.contentWidth / natural)));

  canvas.down(17);
  canvas.text(labels.title, canvas.left, canvas.y, { size: 17, color: COLOR.title }, canvas.contentWidth);
  canvas.down(20);
  const meta = `${labels.generatedAt} ${generatedDateOf(input.generatedDate)}${SEPARATOR}${labels.beforeName}: ${labels.beforeName}  →  ${labels.afterName}: ${labels.afterName}`;
  canvas.text(meta, canvas.left, canvas.y, { size: 10, color: COLOR.muted }, canvas.contentWidth);
  canvas.down(16);

  const header = () => {
    canvas.down(HEAD_HEIGHT);
    canvas.fill(canvas.left, canvas.y, canvas.contentWidth, HEAD_HEIGHT, COLOR.headFill);
    drawCells(canvas, labels.columns, widths, canvas.y + 8, COLOR.headText);
  };
  header();
  if (input.rows.length === 0) {
    canvas.down(20);
    canvas.text(labels.empty, canvas.left, canvas.y, { size: 11, color: COLOR.muted });
  }
  for (const row of input.rows) {
    if (canvas.y - ROW_HEIGHT < MARGIN + 40) {
      canvas.newPage();
      header();
    }
    canvas.down(ROW_HEIGHT);
    drawCells(
      canvas,
      [
        row.statusLabel,
        row.subject,
        row.label,
        row.measureKindLabel,
        quantity.format(row.beforeQty),
        quantity.format(row.afterQty),
        formatDeltaQuantity(row.deltaQty),
        formatSignedMoney(row.beforeAmount),
        formatSignedMoney(row.afterAmount),
        formatDeltaAmount(row.deltaAmount),
        formatSignedMoney(row.runningAmount),
      ],
      widths,
      canvas.y + 7,
    );
    canvas.rule(canvas.y, canvas.left, canvas.left + canvas.contentWidth, 0.3, COLOR.rule);
  }

  canvas.ensure(80);
  canvas.down(28);
  canvas.text(labels.summaryTitle, canvas.left, canvas.y, { size: 12, color: COLOR.title });
  for (const line of [
    labels.summaryAdded(summary.addedCount),
    labels.summaryRemoved(summary.removedCount),
    labels.summaryChanged(summary.changedCount),
    labels.summaryNet(formatSignedMoney(summary.netAmount)),
  ]) {
    canvas.down(16);
    canvas.text(line, canvas.left, canvas.y, { size: 10, color: COLOR.headText });
  }
  return canvas.doc.save();
}
