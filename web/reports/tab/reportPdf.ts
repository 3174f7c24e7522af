// A report's PDF from the reports tab: the dictionary's texts as the builder's labels, the
// kind's builder and file name, and "[초안]" in the name until the report is published.
import type { SupabaseClient } from "@supabase/supabase-js";
import { loadSectionPhotos } from "../fill/photos";
import { downloadPdf } from "../forms/formPdf";
import { buildFinalReportPdf, type FinalReportLabels } from "../pdf/finalReport";
import { finalReportFileName, periodReportFileName, templateReportFileName } from "../pdf/fileNames";
import { buildPeriodReportPdf, type PeriodReportPdfLabels } from "../pdf/periodReport";
import { buildTemplateReportPdf, type TemplatePhoto, type TemplateSnapshot } from "../pdf/templateReport";
import type { ReportLabels } from "../sections/fill";
import type { FilledSection } from "../sections/types";
import type { FinalSnapshot, PeriodSnapshot } from "../snapshot";
import type { ProjectReport } from "../service";
import { draftFileName, statusLabel } from "./kinds";

export function periodLabels(l: ReportLabels, reportTitle: string): PeriodReportPdfLabels {
  return {
    reportTitle,
    period: l.pdfPeriod,
    status: l.pdfStatus,
    generatedAt: l.pdfGeneratedAt,
    summary: l.pdfSummary,
    empty: "—",
    dailyLogs: l.pdfDailyLogs,
    dlStats: l.statsDailyLogs,
    dlHead: [...l.pdfDlHead],
    issues: l.pdfIssues,
    isStats: l.statsIssues,
    isHead: [...l.pdfIsHead],
    rfis: l.pdfRfis,
    rfiStats: l.statsRfis,
    rfiOverdue: l.pdfRfiOverdue,
    rfiHead: [...l.pdfRfiHead],
    meetings: l.pdfMeetings,
    mtStats: l.statsMeetings,
    mtHead: [...l.pdfMtHead],
    decisions: l.pdfDecisions,
    dcHead: l.pdfDcHead,
  };
}

export function finalLabels(l: ReportLabels): FinalReportLabels {
  return {
    docTitle: l.pdfTitleFinal,
    project: l.pdfCoverProject,
    site: l.pdfCoverSite,
    client: l.pdfCoverClient,
    code: l.pdfCoverCode,
    sheets: l.pdfSheets,
    sheetsStats: l.statsSheets,
    sheetsHead: [...l.pdfSheetsHead],
    issuesAllHead: [...l.pdfIssuesAllHead],
    rfisAllHead: [...l.pdfRfisAllHead],
    decisionsLedger: l.pdfChDecisions,
    dcStats: l.statsDecisions,
    dcLedgerHead: [...l.pdfDcLedgerHead],
    chConclusion: l.pdfConclusion,
    statusLabel: l.codeStatus,
    priorityLabel: l.codePriority,
  };
}

/**
 * Each section's stored photos made ready for the PDF: PNG and upright JPEG as stored, others
 * (WebP, GIF, BMP, a rotated JPEG) redrawn upright as JPEG where the page can decode them.
 * `leftOut` counts the photos that could not be read and stay out of their rows.
 */
async function sectionPhotos(client: SupabaseClient, filled: readonly FilledSection[]): Promise<{ photos: Record<string, (TemplatePhoto | null)[]>; leftOut: number }> {
  const withPhotos = filled.filter((s) => s.photos?.some((p) => p !== null)).map((s) => ({ ...s, netMaps: undefined }));
  const { photos } = await loadSectionPhotos(client, withPhotos);
  const leftOut = withPhotos.reduce((n, s) => n + s.photos!.filter((p, i) => p !== null && !photos[s.title]?.[i]).length, 0);
  return { photos, leftOut };
}

export interface ReportPdf {
  bytes: Uint8Array;
  fileName: string;
  /** Photos that could not be read and were left out. */
  photosLeftOut: number;
}

/** The report's PDF and its download name ("[초안]" until published). */
export async function buildReportPdf(client: SupabaseClient | null, report: ProjectReport, projectName: string, l: ReportLabels): Promise<ReportPdf> {
  const common = {
    projectName,
    title: report.title,
    periodStart: report.period_start ?? "",
    periodEnd: report.period_end ?? "",
    statusLabel: statusLabel(report.status, l),
    summary: report.summary_final,
  };
  const published = report.status === "published";
  const end = report.period_end ?? "";
  if (report.report_type === "template") {
    const data = report.data as TemplateSnapshot & { filled?: FilledSection[] };
    const { photos, leftOut } = client ? await sectionPhotos(client, data.filled ?? []) : { photos: {}, leftOut: 0 };
    const bytes = await buildTemplateReportPdf({ ...common, data, photos, summaryTitle: l.pdfConclusion, labels: periodLabels(l, l.typeTemplate) });
    return { bytes, fileName: draftFileName(templateReportFileName(end), published), photosLeftOut: leftOut };
  }
  if (report.report_type === "final") {
    const bytes = await buildFinalReportPdf({ ...common, data: report.data as unknown as FinalSnapshot, labels: periodLabels(l, l.pdfTitleFinal), finalLabels: finalLabels(l) });
    return { bytes, fileName: draftFileName(finalReportFileName(end), published), photosLeftOut: 0 };
  }
  const title = report.report_type === "monthly" ? l.pdfTitleMonthly : l.pdfTitle;
  const bytes = await buildPeriodReportPdf({ ...common, data: report.data as unknown as PeriodSnapshot, labels: periodLabels(l, title) });
  return { bytes, fileName: draftFileName(periodReportFileName(report.period_start ?? "", end), published), photosLeftOut: 0 };
}

/** Saves the report's PDF; gives how many photos were left out of it. */
export async function downloadReportPdf(client: SupabaseClient | null, report: ProjectReport, projectName: string, l: ReportLabels): Promise<number> {
  const { bytes, fileName, photosLeftOut } = await buildReportPdf(client, report, projectName, l);
  downloadPdf(bytes, fileName);
  return photosLeftOut;
}
