// The safety inspection checklist as a PDF; its cells wrap, and a row taller than a page
// goes on as continuation rows.
import type { CheckItem, DefectRow } from "../forms/types";
import { A4_PORTRAIT, generatedDateOf, newReport, SEPARATOR } from "./canvas";
import { drawBlocks, drawHeading } from "./blocks";
import { labelled, type ReportCommon } from "./common";
import { embedReportFont } from "./font";

export interface SafetyInspectionPdfLabels {
  title: string;
  date: string;
  type: string;
  area: string;
  author: string;
  status: string;
  generatedAt: string;
  checklist: string;
  category: string;
  item: string;
  result: string;
  note: string;
  resultPass: string;
  resultFail: string;
  resultNa: string;
  resultUnchecked: string;
  defects: string;
  location: string;
  detail: string;
  action: string;
  overall: string;
  empty: string;
}

export interface SafetyInspectionPdfInput extends ReportCommon {
  date: string;
  inspectionType: string | null;
  area: string | null;
  authorName: string;
  statusLabel: string;
  items: readonly Partial<CheckItem>[];
  defects: readonly Partial<DefectRow>[];
  overall: string;
  labels: SafetyInspectionPdfLabels;
}

export async function buildSafetyInspectionPdf(input: SafetyInspectionPdfInput): Promise<Uint8Array> {
  const { labels: l } = input;
  const resultLabel = (code: unknown): string =>
    code === "pass" ? l.resultPass : code === "fail" ? l.resultFail : code === "unchecked" ? l.resultUnchecked : l.resultNa;
  const canvas = await newReport((doc) => embedReportFont(doc, input), A4_PORTRAIT, 44);
  drawHeading(canvas, l.title, [
    [labelled(l.date, input.date), labelled(l.type, input.inspectionType), labelled(l.area, input.area)].join(SEPARATOR),
    [labelled(l.author, input.authorName), labelled(l.status, input.statusLabel), labelled(l.generatedAt, generatedDateOf(input.generatedDate))].join(SEPARATOR),
  ]);
  drawBlocks(
    canvas,
    [
      {
        kind: "table",
        title: l.checklist,
        head: [l.category, l.item, l.result, l.note],
        rows: input.items.map((r) => [r.category ?? "", r.item ?? "", resultLabel(r.result), r.note ?? ""]),
        widths: checklistWidths(canvas.contentWidth),
      },
      {
        kind: "table",
        title: l.defects,
        head: [l.location, l.detail, l.action],
        rows: input.defects.map((r) => [r.location ?? "", r.detail ?? "", r.action ?? ""]),
      },
      { kind: "text", title: l.overall, value: input.overall },
    ],
    { variant: "form", empty: l.empty, tableGap: 6, cells: "wrap" },
  );
  return canvas.doc.save();
}

// The item text is the long one; the result is a word.
const checklistWidths = (w: number): number[] => [90, w - 90 - 70 - 120, 70, 120];
