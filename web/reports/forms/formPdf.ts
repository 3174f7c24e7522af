// The form dialogs' PDF downloads: the dictionary's texts as the builders' labels.
import { downloadBlob } from "../../core/download";
import type { Dictionary } from "../../text/dictionary";
import { buildDailyLogPdf, type DailyLogPdfInput } from "../pdf/dailyLog";
import { formReportFileName } from "../pdf/fileNames";
import { REPORT_FONT_URL } from "../pdf/font";
import { buildSafetyInspectionPdf, type SafetyInspectionPdfInput } from "../pdf/safetyInspection";

export function downloadPdf(bytes: Uint8Array, fileName: string): void {
  downloadBlob(new Blob([bytes.slice()], { type: "application/pdf" }), fileName);
}

export async function downloadDailyLogPdf(dictionary: Dictionary, form: Omit<DailyLogPdfInput, "labels" | "fontUrl">): Promise<void> {
  const d = dictionary.dailyLog;
  // The inspection texts name the shared meta words (author, status, generated, none).
  const i = dictionary.inspection;
  const labels: DailyLogPdfInput["labels"] = {
    title: d.title,
    date: d.date,
    weather: d.weather,
    temperature: d.temperature,
    author: i.author,
    status: i.status,
    generatedAt: i.generatedAt,
    workforce: d.workforce,
    trade: d.trade,
    count: d.count_,
    equipment: d.equipment,
    equipName: d.equipName,
    equipCount: d.equipCount,
    materials: d.materials,
    matName: d.matName,
    qty: d.qty,
    unit: d.unit,
    workToday: d.workToday,
    workTomorrow: d.workTomorrow,
    notes: d.notes,
    safety: d.safety,
    empty: i.emptyMark,
  };
  downloadPdf(await buildDailyLogPdf({ ...form, labels, fontUrl: REPORT_FONT_URL }), formReportFileName(d.title, form.date));
}

export async function downloadInspectionPdf(
  dictionary: Dictionary,
  form: Omit<SafetyInspectionPdfInput, "labels" | "fontUrl">,
): Promise<void> {
  const i = dictionary.inspection;
  const labels: SafetyInspectionPdfInput["labels"] = {
    title: i.title,
    date: i.date,
    type: i.type,
    area: i.area,
    author: i.author,
    status: i.status,
    generatedAt: i.generatedAt,
    checklist: i.checklist,
    category: i.category,
    item: i.item,
    result: i.result,
    note: i.note,
    resultPass: i.resultPass,
    resultFail: i.resultFail,
    resultNa: i.resultNa,
    resultUnchecked: i.resultUnchecked,
    defects: i.defects,
    location: i.location,
    detail: i.detail,
    action: i.action,
    overall: i.overall,
    empty: i.emptyMark,
  };
  downloadPdf(await buildSafetyInspectionPdf({ ...form, labels, fontUrl: REPORT_FONT_URL }), formReportFileName(i.title, form.date));
}
