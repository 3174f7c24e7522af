// The daily work log as a PDF: its meta lines, the workforce, equipment and material tables
// and the four texts.
import type { DailyLogBody } from "../forms/types";
import { A4_PORTRAIT, generatedDateOf, newReport, SEPARATOR } from "./canvas";
import { drawBlocks, drawHeading, type Block } from "./blocks";
import { labelled, type ReportCommon } from "./common";
import { embedReportFont } from "./font";

export interface DailyLogPdfLabels {
  title: string;
  date: string;
  weather: string;
  temperature: string;
  author: string;
  status: string;
  generatedAt: string;
  workforce: string;
  trade: string;
  count: string;
  equipment: string;
  equipName: string;
  equipCount: string;
  materials: string;
  matName: string;
  qty: string;
  unit: string;
  workToday: string;
  workTomorrow: string;
  notes: string;
  safety: string;
  empty: string;
}

export interface DailyLogPdfInput extends ReportCommon {
  date: string;
  weather: string | null;
  temperature: string | null;
  authorName: string;
  statusLabel: string;
  body: DailyLogBody;
  labels: DailyLogPdfLabels;
}

const num = (value: unknown): string => (typeof value === "number" && Number.isFinite(value) ? String(value) : "0");

export async function buildDailyLogPdf(input: DailyLogPdfInput): Promise<Uint8Array> {
  const { labels: l, body } = input;
  const canvas = await newReport((doc) => embedReportFont(doc, input), A4_PORTRAIT, 44);
  drawHeading(canvas, l.title, [
    [labelled(l.date, input.date), labelled(l.weather, input.weather), labelled(l.temperature, input.temperature)].join(SEPARATOR),
    [labelled(l.author, input.authorName), labelled(l.status, input.statusLabel), labelled(l.generatedAt, generatedDateOf(input.generatedDate))].join(SEPARATOR),
  ]);
  const blocks: Block[] = [
    { kind: "table", title: l.workforce, head: [l.trade, l.count], rows: (body.workforce ?? []).map((r) => [r.trade ?? "", num(r.count)]) },
    { kind: "table", title: l.equipment, head: [l.equipName, l.equipCount], rows: (body.equipment ?? []).map((r) => [r.name ?? "", num(r.count)]) },
    {
      kind: "table",
      title: l.materials,
      head: [l.matName, l.qty, l.unit],
      rows: (body.materials ?? []).map((r) => [r.name ?? "", num(r.qty), r.unit ?? ""]),
    },
    { kind: "text", title: l.workToday, value: body.workToday ?? "" },
    { kind: "text", title: l.workTomorrow, value: body.workTomorrow ?? "" },
    { kind: "text", title: l.notes, value: body.notes ?? "" },
    { kind: "text", title: l.safety, value: body.safety ?? "" },
  ];
  drawBlocks(canvas, blocks, { variant: "form", empty: l.empty, tableGap: 6, cells: "plain" });
  return canvas.doc.save();
}
