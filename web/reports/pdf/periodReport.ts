// The weekly and monthly report: its heading, then a block pair per chapter of the snapshot.
// The final and template reports share the heading, the chapter blocks and the widths.
import { includesSection, type PeriodSnapshot } from "../snapshot";
import { A4_PORTRAIT, COLOR, generatedDateOf, newReport, SEPARATOR, SIZE, type ReportCanvas } from "./canvas";
import { drawBlocks, type Block, type BlockLayout, type Cells } from "./blocks";
import type { ReportCommon } from "./common";
import { embedReportFont, FONT_FAILURE } from "./font";

export interface PeriodReportPdfLabels {
  reportTitle: string;
  period: string;
  status: string;
  generatedAt: string;
  summary: string;
  empty: string;
  dailyLogs: string;
  dlStats: (count: number, workforce: number) => string;
  dlHead: Cells;
  issues: string;
  isStats: (created: number, closed: number, open: number) => string;
  isHead: Cells;
  rfis: string;
  rfiStats: (created: number, answered: number, open: number) => string;
  rfiOverdue: string;
  rfiHead: Cells;
  meetings: string;
  mtStats: (meetings: number, decisions: number) => string;
  mtHead: Cells;
  decisions: string;
  dcHead: string;
}

export interface PeriodReportPdfInput<Data = PeriodSnapshot, Labels = PeriodReportPdfLabels> extends ReportCommon {
  projectName: string;
  title: string;
  periodStart: string;
  periodEnd: string;
  statusLabel: string;
  summary: string | null;
  data: Data;
  labels: Labels;
}

const DAILY_LOG_TABLE = Symbol("dailyLogTable");
type PeriodTable = Extract<Block, { kind: "table" }> & { [DAILY_LOG_TABLE]?: true };

/** Column widths by column count; the daily-log table gives its last column the room. */
export function periodWidths(block: PeriodTable, w: number): number[] {
  switch (block.head.length) {
    case 5:
      return [55, w - 245, 60, 60, 70];
    case 4:
      return block[DAILY_LOG_TABLE] ? [70, 60, 50, w - 180] : [70, w - 210, 70, 70];
    case 3:
      return [60, w - 140, 80];
    case 2:
      return [80, w - 80];
    default:
      return [w];
  }
}

export const periodLayout = (empty: string): BlockLayout => ({ variant: "period", empty, tableGap: 8, cells: "fit", widths: periodWidths });

const orDash = (value: string | null | undefined): string => (value && value.trim() !== "" ? value : "—");

export const textBlock = (title: string, value: string): Block => ({ kind: "text", title, value });
export const tableBlock = (title: string, head: Cells, rows: readonly Cells[]): Block => ({ kind: "table", title, head, rows });

/** A table block only when it has rows: the period chapters leave out empty tables. */
const tableIfAny = (title: string, head: Cells, rows: readonly Cells[]): Block[] => (rows.length > 0 ? [tableBlock(title, head, rows)] : []);

export function dailyLogBlocks(data: PeriodSnapshot, l: PeriodReportPdfLabels): Block[] {
  const logs = data.dailyLogs ?? { count: 0, workforceTotal: 0, days: [] };
  const rows = logs.days.map((d) => [d.date, orDash(d.weather), String(d.workforce), orDash(d.workToday)]);
  const table: PeriodTable[] = rows.length > 0 ? [{ kind: "table", title: "", head: l.dlHead, rows, [DAILY_LOG_TABLE]: true }] : [];
  return [textBlock(l.dailyLogs, l.dlStats(logs.count, logs.workforceTotal)), ...table];
}

export function issueStatsBlock(data: PeriodSnapshot, l: PeriodReportPdfLabels): Block {
  const issues = data.issues ?? { newCount: 0, closedCount: 0, openCount: 0 };
  return textBlock(l.issues, l.isStats(issues.newCount, issues.closedCount, issues.openCount));
}

export function meetingBlocks(data: PeriodSnapshot, l: PeriodReportPdfLabels): Block[] {
  const meetings = data.meetings ?? { count: 0, list: [], decisions: [] };
  return [
    textBlock(l.meetings, l.mtStats(meetings.count, meetings.decisions.length)),
    ...tableIfAny("", l.mtHead, meetings.list.map((m) => [m.held_at.slice(0, 10), m.title])),
  ];
}

function periodBlocks(input: PeriodReportPdfInput): Block[] {
  const { data, labels: l } = input;
  const blocks: Block[] = [];
  if (input.summary && input.summary.trim() !== "") blocks.push(textBlock(l.summary, input.summary));
  if (includesSection(data, "dailyLogs")) blocks.push(...dailyLogBlocks(data, l));
  if (includesSection(data, "issues")) {
    const rows = (data.issues?.highlights ?? []).map((i) => [`#${i.number}`, i.title, i.priority ?? "", orDash(i.due)]);
    blocks.push(issueStatsBlock(data, l), ...tableIfAny("", l.isHead, rows));
  }
  if (includesSection(data, "rfis")) {
    const rfis = data.rfis ?? { newCount: 0, answeredCount: 0, openCount: 0, overdue: [] };
    const rows = rfis.overdue.map((r) => [`#${r.number}`, r.subject, orDash(r.due)]);
    blocks.push(textBlock(l.rfis, l.rfiStats(rfis.newCount, rfis.answeredCount, rfis.openCount)), ...tableIfAny(l.rfiOverdue, l.rfiHead, rows));
  }
  if (includesSection(data, "meetings")) {
    const decisions = (data.meetings?.decisions ?? []).map((d) => [d.title]);
    blocks.push(...meetingBlocks(data, l), ...tableIfAny(l.decisions, [l.dcHead], decisions));
  }
  return blocks;
}

export interface PeriodHeading {
  heading: string;
  title: string;
  projectName: string;
  periodStart: string;
  periodEnd: string;
  statusLabel: string;
  generatedDate?: string;
  labels: Pick<PeriodReportPdfLabels, "period" | "status" | "generatedAt">;
}

/** The heading at 18, the report title at 11, the project muted, then the period, status and date. */
export function drawPeriodHeading(canvas: ReportCanvas, h: PeriodHeading): void {
  const width = canvas.contentWidth;
  canvas.down(SIZE.title);
  canvas.text(h.heading, canvas.left, canvas.y, { size: SIZE.title, color: COLOR.title }, width);
  canvas.down(18);
  canvas.text(h.title, canvas.left, canvas.y, { size: 11, color: COLOR.title }, width);
  canvas.down(15);
  canvas.text(h.projectName, canvas.left, canvas.y, { size: SIZE.meta, color: COLOR.muted }, width);
  canvas.down(14);
  const meta = [
    `${h.labels.period} ${h.periodStart} ~ ${h.periodEnd}`,
    `${h.labels.status} ${h.statusLabel}`,
    `${h.labels.generatedAt} ${generatedDateOf(h.generatedDate)}`,
  ].join(SEPARATOR);
  canvas.text(meta, canvas.left, canvas.y, { size: SIZE.meta, color: COLOR.muted }, width);
  canvas.down(4);
}

export const newPeriodCanvas = (input: ReportCommon): Promise<ReportCanvas> =>
  newReport((doc) => embedReportFont(doc, input, FONT_FAILURE.period), A4_PORTRAIT, 44);

export async function buildPeriodReportPdf(input: PeriodReportPdfInput): Promise<Uint8Array> {
  const canvas = await newPeriodCanvas(input);
  drawPeriodHeading(canvas, { ...input, heading: input.labels.reportTitle });
  drawBlocks(canvas, periodBlocks(input), periodLayout(input.labels.empty));
  return canvas.doc.save();
}
