// The issue list: a fixed-column table, then every sheet that has listed issues with their
// pins drawn where they sit on the displayed page.
import { rgb, type PDFFont, type RGB } from "pdf-lib";
import { drawInDisplaySpace, type PageFrame } from "../../markups/pdf/pageFrame";
import { loadPdf } from "../../markups/pdf/loadPdf";
import { A4_PORTRAIT, COLOR, generatedDateOf, newReport, SEPARATOR, SIZE, type ReportCanvas } from "./canvas";
import type { ReportCommon } from "./common";
import { embedReportFont } from "./font";

export interface IssueListPdfLabels {
  title: string;
  generatedAt: string;
  total: (n: number) => string;
  pinPageHeading: (sheetLabel: string) => string;
  empty: string;
  columns: { number: string; sheet: string; title: string; status: string; priority: string; assignee: string; due: string; created: string };
}

export interface IssueListItem {
  number: number;
  title: string;
  statusLabel: string;
  priorityLabel: string;
  assigneeName: string;
  due: string;
  created: string;
  pinX: number | null;
  pinY: number | null;
  pageIndex: number | null;
  chainId: string | null;
  sheetLabel: string;
  color: string;
}

export interface IssueListSheet {
  chainId: string;
  label: string;
  pdfBytes: Uint8Array;
}

export interface IssueListPdfInput extends ReportCommon {
  issues: readonly IssueListItem[];
  sheets?: readonly IssueListSheet[];
  labels: IssueListPdfLabels;
}

// Dates are never cut: "YYYY-MM-DD" does not fit 45 points at size 9, so they shrink to fit whole.
const COLUMNS: readonly { key: keyof IssueListPdfLabels["columns"]; width: number; right?: boolean; shrink?: boolean }[] = [
  { key: "number", width: 28, right: true },
  { key: "sheet", width: 70 },
  { key: "title", width: 150 },
  { key: "status", width: 62 },
  { key: "priority", width: 50 },
  { key: "assignee", width: 65 },
  { key: "due", width: 45, shrink: true },
  { key: "created", width: 45, shrink: true },
];
const BAND = 26;
const ROW = 22;
const CELL = 9;
const FALLBACK_PIN = rgb(0.42, 0.45, 0.5);

/** "#rrggbb" or "rrggbb" as a colour; anything else the grey fallback. */
export function pinColor(text: string | null | undefined): RGB {
  const match = /^#?([0-9a-f]{6})$/i.exec(text ?? "");
  if (!match) return FALLBACK_PIN;
  const value = parseInt(match[1]!, 16);
  return rgb(((value >> 16) & 255) / 255, ((value >> 8) & 255) / 255, (value & 255) / 255);
}

/** The size, at most `size`, at which the text fits `room` whole (rounded down to a tenth). */
function sizeToFit(canvas: ReportCanvas, text: string, size: number, room: number): number {
  const width = canvas.width(text, size);
  return width <= room ? size : Math.floor((size * room * 10) / width) / 10;
}

function drawCells(canvas: ReportCanvas, cells: readonly string[], lift: number, color: RGB): void {
  let x = canvas.left;
  COLUMNS.forEach((column, i) => {
    const text = cells[i] ?? "";
    const room = column.width - 6;
    const style = { size: column.shrink ? sizeToFit(canvas, text, CELL, room) : CELL, color };
    if (column.right) canvas.textRight(text, x + column.width - 3, canvas.y + lift, style, room);
    else canvas.text(text, x + 3, canvas.y + lift, style, room);
    x += column.width;
  });
}

function drawBand(canvas: ReportCanvas, labels: IssueListPdfLabels): void {
  canvas.down(BAND);
  canvas.fill(canvas.left, canvas.y, canvas.contentWidth, BAND, COLOR.headFill);
  drawCells(canvas, COLUMNS.map((c) => labels.columns[c.key]), 9, COLOR.headText);
}

function drawPin(page: PageFrame, font: PDFFont, issue: IssueListItem): void {
  const x = issue.pinX!;
  const y = page.height - issue.pinY!;
  page.page.drawCircle({ x, y, size: 9, color: pinColor(issue.color), borderColor: COLOR.white, borderWidth: 1.5 });
  const label = String(issue.number);
  const size = label.replace(/^-/, "").length >= 3 ? 7 : 8.5;
  const width = font.widthOfTextAtSize(label, size);
  page.page.drawText(label, { x: x - width / 2, y: y - size * 0.35, size, font, color: COLOR.white });
}

const pinned = (issue: IssueListItem): boolean =>
  Number.isFinite(issue.pinX) && Number.isFinite(issue.pinY) && Number.isInteger(issue.pageIndex);

export async function buildIssueListPdf(input: IssueListPdfInput): Promise<Uint8Array> {
  const { labels } = input;
  const canvas = await newReport((doc) => embedReportFont(doc, input), A4_PORTRAIT, 40);
  canvas.down(18);
  canvas.text(labels.title, canvas.left, canvas.y, { size: SIZE.title, color: COLOR.title }, canvas.contentWidth);
  canvas.down(26);
  const meta = `${labels.generatedAt} ${generatedDateOf(input.generatedDate)}${SEPARATOR}${labels.total(input.issues.length)}`;
  canvas.text(meta, canvas.left, canvas.y, { size: 10, color: COLOR.muted }, canvas.contentWidth);
  canvas.down(25);
  drawBand(canvas, labels);
  if (input.issues.length === 0) {
    canvas.down(24);
    canvas.text(labels.empty, canvas.left, canvas.y, { size: 11, color: rgb(0.5, 0.53, 0.58) });
  }
  for (const issue of input.issues) {
    if (canvas.ensure(ROW)) drawBand(canvas, labels);
    canvas.down(ROW);
    drawCells(
      canvas,
      [String(issue.number), issue.sheetLabel, issue.title, issue.statusLabel, issue.priorityLabel, issue.assigneeName, issue.due, issue.created],
      7,
      COLOR.body,
    );
  }
  await appendSheets(canvas, input);
  return canvas.doc.save();
}

async function appendSheets(canvas: ReportCanvas, input: IssueListPdfInput): Promise<void> {
  for (const sheet of input.sheets ?? []) {
    const issues = input.issues.filter((issue) => issue.chainId === sheet.chainId);
    if (issues.length === 0) continue;
    let source;
    try {
      source = await loadPdf(sheet.pdfBytes);
    } catch {
      continue;
    }
    const pages = await canvas.doc.copyPages(source, source.getPageIndices());
    pages.forEach((page, index) => {
      canvas.doc.addPage(page);
      drawInDisplaySpace(page, (frame) => {
        frame.page.drawText(canvas.line(input.labels.pinPageHeading(sheet.label), 10, frame.width - 24), {
          x: 12,
          y: frame.height - 18,
          size: 10,
          font: canvas.font,
          color: COLOR.caption,
        });
        for (const issue of issues) if (pinned(issue) && issue.pageIndex === index) drawPin(frame, canvas.font, issue);
      });
    });
  }
}
