// A report's PDF from the reports tab: the dictionary's texts as the builder's labels, the
// kind's builder and file name, and "[초안]" in the name until the report is published.
import type { SupabaseClient } from "@supabase/supabase-js";
import { DRAWINGS_BUCKET } from "../../projects/service/sheet-files";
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
  };
}

/** Each section's stored photos, downloaded; a photo that cannot be read stays out of its row. */
async function sectionPhotos(client: SupabaseClient, filled: readonly FilledSection[]): Promise<Record<string, (TemplatePhoto | null)[]>> {
  const out: Record<string, (TemplatePhoto | null)[]> = {};
  const bucket = client.storage.from(DRAWINGS_BUCKET);
  for (const section of filled) {
    if (!section.photos?.some((p) => p !== null)) continue;
    out[section.title] = await Promise.all(
      section.photos.map(async (photo) => {
        if (!photo) return null;
        const { data, error } = await bucket.download(photo.storagePath);
        return error || !data ? null : { bytes: new Uint8Array(await data.arrayBuffer()) };
      }),
    );
  }
  return out;
}

/** The report's PDF and its download name ("[초안]" until published). */
export async function buildReportPdf(client: SupabaseClient | null, report: ProjectReport, projectName: string, l: ReportLabels): Promise<{ bytes: Uint8Array; fileName: string }> {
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
    const photos = client ? await sectionPhotos(client, data.filled ?? []) : {};
    const bytes = await buildTemplateReportPdf({ ...common, data, photos, summaryTitle: l.pdfConclusion, labels: periodLabels(l, l.typeTemplate) });
    return { bytes, fileName: draftFileName(templateReportFileName(end), published) };
  }
  if (report.report_type === "final") {
    const bytes = await buildFinalReportPdf({ ...common, data: report.data as unknown as FinalSnapshot, labels: periodLabels(l, l.pdfTitleFinal), finalLabels: finalLabels(l) });
    return { bytes, fileName: draftFileName(finalReportFileName(end), published) };
  }
  const title = report.report_type === "monthly" ? l.pdfTitleMonthly : l.pdfTitle;
  const bytes = await buildPeriodReportPdf({ ...common, data: report.data as unknown as PeriodSnapshot, labels: periodLabels(l, title) });
  return { bytes, fileName: draftFileName(periodReportFileName(report.period_start ?? "", end), published) };
}

export async function downloadReportPdf(client: SupabaseClient | null, report: ProjectReport, projectName: string, l: ReportLabels): Promise<void> {
  const { bytes, fileName } = await buildReportPdf(client, report, projectName, l);
  downloadPdf(bytes, fileName);
}
