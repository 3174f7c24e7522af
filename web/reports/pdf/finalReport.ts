// The final report: a cover page with the title and the project's particulars, then the chosen
// chapters over the project's whole record and the conclusion.
import { includesSection, type FinalSnapshot } from "../snapshot";
import { A4_PORTRAIT, COLOR, generatedDateOf, SIZE, type ReportCanvas } from "./canvas";
import { drawBlocks, type Block, type Cells } from "./blocks";
import {
  dailyLogBlocks,
  issueStatsBlock,
  meetingBlocks,
  newPeriodCanvas,
  periodLayout,
  tableBlock,
  textBlock,
  type PeriodReportPdfInput,
} from "./periodReport";
import { fitText, wrapText } from "./text";

export interface FinalReportLabels {
  docTitle: string;
  project: string;
  site: string;
  client: string;
  code: string;
  sheets: string;
  sheetsStats: (count: number) => string;
  sheetsHead: Cells;
  issuesAllHead: Cells;
  rfisAllHead: Cells;
  decisionsLedger: string;
  dcStats: (count: number) => string;
  dcLedgerHead: Cells;
  chConclusion: string;
  /** The words of the stored status and priority codes. */
  statusLabel: (code: string) => string;
  priorityLabel: (code: string) => string;
}

export interface FinalReportPdfInput extends PeriodReportPdfInput<FinalSnapshot> {
  finalLabels: FinalReportLabels;
}

const COVER_RULE = { from: 104, to: 491.28 } as const;
const MAX_TITLE_LINES = 5;
const orDash = (value: string | null | undefined): string => (value && value.trim() !== "" ? value : "—");

/** The title's cover lines: at most five, the fifth ending in "…" when more were cut. */
export function coverTitleLines(canvas: ReportCanvas, title: string): string[] {
  const width = canvas.contentWidth - 60;
  const lines = wrapText(title, canvas.font, 24, width);
  if (lines.length <= MAX_TITLE_LINES) return lines;
  const kept = lines.slice(0, MAX_TITLE_LINES);
  kept[MAX_TITLE_LINES - 1] = fitText(`${kept[MAX_TITLE_LINES - 1]}…`, canvas.font, 24, width);
  return kept;
}

function drawCover(canvas: ReportCanvas, input: FinalReportPdfInput): void {
  const { labels: l, finalLabels: f } = input;
  const height = A4_PORTRAIT[1];
  const centre = (text: string, y: number, size: number, color = COLOR.title) => {
    const value = canvas.line(text, size);
    canvas.text(value, (A4_PORTRAIT[0] - canvas.width(value, size)) / 2, y, { size, color });
  };
  centre(f.docTitle, height - 260, 14, COLOR.muted);
  const lines = coverTitleLines(canvas, input.title);
  lines.forEach((line, i) => centre(line, height - 300 - 34 * i, 24));
  const ruleY = height - 300 - 34 * (lines.length - 1) - 4;
  canvas.page.drawLine({ start: { x: COVER_RULE.from, y: ruleY }, end: { x: COVER_RULE.to, y: ruleY }, thickness: 0.8, color: COLOR.coverRule });
  const details = input.data.project;
  const rows: [string, string][] = [[f.project, orDash(input.projectName)]];
  if (details) rows.push([f.site, orDash(details.site)], [f.client, orDash(details.client)], [f.code, orDash(details.code)]);
  rows.push(
    [l.period, `${input.periodStart} ~ ${input.periodEnd}`],
    [l.status, input.statusLabel],
    [l.generatedAt, generatedDateOf(input.generatedDate)],
  );
  rows.forEach(([label, value], i) => {
    const y = ruleY - 60 - 22 * i;
    canvas.text(label, 154, y, { size: SIZE.caption, color: COLOR.muted });
    canvas.text(value, 254, y, { size: SIZE.caption }, canvas.contentWidth - 260);
  });
}

function finalBlocks(input: FinalReportPdfInput): Block[] {
  const { data, labels: l, finalLabels: f } = input;
  const blocks: Block[] = [];
  const has = (name: string) => includesSection(data, name);
  if (has("sheets")) {
    const sheets = data.sheets ?? { count: 0, list: [] };
    blocks.push(
      textBlock(f.sheets, f.sheetsStats(sheets.count)),
      tableBlock("", f.sheetsHead, sheets.list.map((s) => [orDash(s.code), s.name, orDash(s.scale), orDash(s.set)])),
    );
  }
  if (has("dailyLogs")) blocks.push(...dailyLogBlocks(data, l));
  if (has("issues")) {
    const rows = (data.issues?.all ?? []).map((i) => [`#${i.number}`, i.title, f.statusLabel(i.status), f.priorityLabel(i.priority ?? ""), orDash(i.due)]);
    blocks.push(issueStatsBlock(data, l), tableBlock("", f.issuesAllHead, rows));
  }
  if (has("rfis")) blocks.push(tableBlock(l.rfis, f.rfisAllHead, (data.rfis?.all ?? []).map((r) => [`#${r.number}`, r.subject, f.statusLabel(r.status), orDash(r.due)])));
  if (has("meetings")) blocks.push(...meetingBlocks(data, l));
  if (has("decisions")) {
    const ledger = data.decisionsLedger ?? { count: 0, list: [] };
    blocks.push(textBlock(f.decisionsLedger, f.dcStats(ledger.count)), tableBlock("", f.dcLedgerHead, ledger.list.map((d) => [d.decided, d.title])));
  }
  if (input.summary && input.summary.trim() !== "") blocks.push(textBlock(f.chConclusion, input.summary));
  return blocks;
}

export async function buildFinalReportPdf(input: FinalReportPdfInput): Promise<Uint8Array> {
  const canvas = await newPeriodCanvas(input);
  drawCover(canvas, input);
  canvas.newPage();
  drawBlocks(canvas, finalBlocks(input), periodLayout(input.labels.empty));
  return canvas.doc.save();
}
