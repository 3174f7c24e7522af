// The project status report: counts of issues, RFIs and submittals and a table of each.
import { A4_PORTRAIT, COLOR, generatedDateOf, newReport, SEPARATOR, SIZE } from "./canvas";
import { drawBlocks, type Block } from "./blocks";
import type { ReportCommon } from "./common";
import { embedReportFont } from "./font";

export interface ProjectStatusPdfLabels {
  title: string;
  generatedAt: string;
  total: (n: number) => string;
  issuesSection: string;
  rfisSection: string;
  submittalsSection: string;
  colNumber: string;
  colTitle: string;
  colStatus: string;
  colPriority: string;
  colType: string;
  empty: string;
}

export interface ProjectStatusPdfInput extends ReportCommon {
  projectName: string;
  issues: readonly { number: number | string; title: string; statusLabel: string; priorityLabel: string }[];
  rfis: readonly { number: number | string; subject: string; statusLabel: string; priorityLabel: string }[];
  submittals: readonly { number: number | string; title: string; typeLabel: string; statusLabel: string }[];
  labels: ProjectStatusPdfLabels;
}

export async function buildProjectStatusPdf(input: ProjectStatusPdfInput): Promise<Uint8Array> {
  const { labels: l } = input;
  const canvas = await newReport((doc) => embedReportFont(doc, input), A4_PORTRAIT, 44);
  const sections: [string, number][] = [
    [l.issuesSection, input.issues.length],
    [l.rfisSection, input.rfis.length],
    [l.submittalsSection, input.submittals.length],
  ];
  canvas.down(SIZE.title);
  canvas.text(l.title, canvas.left, canvas.y, { size: SIZE.title, color: COLOR.title }, canvas.contentWidth);
  canvas.down(18);
  canvas.text(input.projectName.trim() || "—", canvas.left, canvas.y, { size: 11, color: COLOR.muted }, canvas.contentWidth);
  canvas.down(15);
  canvas.text(sections.map(([name, n]) => `${name} ${l.total(n)}`).join(SEPARATOR), canvas.left, canvas.y, { size: SIZE.meta, color: COLOR.muted }, canvas.contentWidth);
  canvas.down(14);
  canvas.text(`${l.generatedAt} ${generatedDateOf(input.generatedDate)}`, canvas.left, canvas.y, { size: SIZE.meta, color: COLOR.muted });
  const title = ([name, n]: [string, number]) => `${name}  ·  ${l.total(n)}`;
  const blocks: Block[] = [
    {
      kind: "table",
      title: title(sections[0]!),
      head: [l.colNumber, l.colTitle, l.colStatus, l.colPriority],
      rows: input.issues.map((r) => [`#${r.number}`, r.title, r.statusLabel, r.priorityLabel]),
    },
    {
      kind: "table",
      title: title(sections[1]!),
      head: [l.colNumber, l.colTitle, l.colStatus, l.colPriority],
      rows: input.rfis.map((r) => [`#${r.number}`, r.subject, r.statusLabel, r.priorityLabel]),
    },
    {
      kind: "table",
      title: title(sections[2]!),
      head: [l.colNumber, l.colTitle, l.colType, l.colStatus],
      rows: input.submittals.map((r) => [`#${r.number}`, r.title, r.typeLabel, r.statusLabel]),
    },
  ];
  drawBlocks(canvas, blocks, { variant: "form", empty: l.empty, tableGap: 10, cells: "fit" });
  return canvas.doc.save();
}
