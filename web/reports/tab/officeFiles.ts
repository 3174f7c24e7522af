// A template report's extra files: its forms filled ("원본 서식으로", one file or a ZIP of
// the parts), one submission PDF, and a plain DOCX. Each gives the toasts it wants shown.
import type { SupabaseClient } from "@supabase/supabase-js";
import { PDFDocument } from "pdf-lib";
import { downloadBlob } from "../../core/download";
import { exportTemplateReportToOffice, markMissingMaps, missingMapsMessage } from "../fill/export";
import { loadSectionPhotos, type MissingNetMap } from "../fill/photos";
import { netMapRendererOnDemand } from "../maps/onDemand";
import { templateReportFileName } from "../pdf/fileNames";
import type { ReportLabels } from "../sections/fill";
import type { FilledSection } from "../sections/types";
import type { ProjectReport } from "../service";
import { downloadTemplatePartFile, listTemplateParts } from "../templates/service";
import { draftFileName, statusLabel } from "./kinds";
import { officeZip, type OfficeZipEntry } from "./officeZip";
import { buildReportDocx } from "./reportDocx";
import { buildReportPdf } from "./reportPdf";

export interface Notice {
  variant: "success" | "info" | "error";
  text: string;
  /** With the missing-maps message: the maps it names. */
  missingMaps?: readonly MissingNetMap[];
}

const FILE_NAME_MAX = 120;

/** A name from a stored file name that cannot leave the folder it is written to. */
export function safeFileName(name: string): string {
  const base = (name.split(/[\\/]/).pop() ?? "")
    .replace(/[\u0000-\u001f\u007f:*?"<>|]/g, "_")
    .replace(/^[.\s]+/, "")
    .trim()
    .slice(-FILE_NAME_MAX);
  return base || "file";
}

const templateName = (report: ProjectReport): string => {
  const name = (report.data as { templateName?: unknown }).templateName;
  return safeFileName(typeof name === "string" && name.trim() ? name : report.title);
};

export async function downloadOfficeForms(client: SupabaseClient, report: ProjectReport, l: ReportLabels): Promise<Notice[]> {
  const result = await exportTemplateReportToOffice(client, report, l, { paraEdits: true, renderNetMap: netMapRendererOnDemand(client) });
  const notices: Notice[] = result.missingMapsMessage ? [{ variant: "error", text: result.missingMapsMessage, missingMaps: result.missingMaps }] : [];
  const published = report.status === "published";
  if (result.noMaster) return [...notices, { variant: "error", text: l.tplNoMaster }];
  if (result.legacy) {
    downloadBlob(result.legacy.blob, draftFileName(`filled_${safeFileName(result.legacy.fileName)}`, published));
    return [...notices, { variant: "info", text: l.tplOfficeResult(result.legacy.replaced, result.legacy.total) }];
  }
  const files: OfficeZipEntry[] = [];
  for (const { part, blob, fileName } of result.parts) {
    if (blob) files.push({ name: `${String(part.ord).padStart(2, "0")}_${safeFileName(fileName)}`, bytes: new Uint8Array(await blob.arrayBuffer()) });
  }
  const skipped: Notice[] = result.hwpSkipped.length ? [{ variant: "info", text: l.tplHwpSkipped(result.hwpSkipped.join(", ")) }] : [];
  if (files.length === 0) return [...notices, ...skipped, { variant: "error", text: l.tplOfficeNone }];
  const zip = officeZip(files);
  downloadBlob(new Blob([zip.slice().buffer as ArrayBuffer], { type: "application/zip" }), draftFileName(`${templateName(report)}_서식본.zip`, published));
  return [
    ...notices,
    ...skipped,
    ...(result.paraEditsWanted ? [{ variant: "info" as const, text: l.tplParaEditsResult(result.paraEditsDone, result.paraEditsWanted) }] : []),
    { variant: "info", text: l.tplOfficeResult(result.replaced, result.total) },
  ];
}

const isPdf = (bytes: Uint8Array) => new TextDecoder().decode(bytes.subarray(0, 5)) === "%PDF-";

/** The report's own PDF, then every part that is a PDF, as one document. */
export async function downloadSubmissionPdf(client: SupabaseClient, report: ProjectReport, projectName: string, l: ReportLabels): Promise<Notice[]> {
  const own = await buildReportPdf(client, report, projectName, l);
  const out = await PDFDocument.create();
  const add = async (bytes: Uint8Array) => {
    const doc = await PDFDocument.load(bytes);
    for (const page of await out.copyPages(doc, doc.getPageIndices())) out.addPage(page);
  };
  await add(own.bytes);
  const skipped: { name: string; reason: "needs-conversion" | "unreadable" }[] = [];
  const parts = report.template_id ? (await listTemplateParts(client, report.template_id)).filter((p) => p.storage_path) : [];
  for (const part of parts) {
    const name = part.file_name || part.name;
    if (!name.toLowerCase().endsWith(".pdf")) {
      skipped.push({ name, reason: "needs-conversion" });
      continue;
    }
    try {
      const file = await downloadTemplatePartFile(client, part);
      const bytes = file ? new Uint8Array(await file.arrayBuffer()) : new Uint8Array();
      if (!isPdf(bytes)) throw new Error("not a PDF");
      await add(bytes);
    } catch {
      skipped.push({ name, reason: "unreadable" });
    }
  }
  const bytes = await out.save();
  downloadBlob(new Blob([bytes.slice().buffer as ArrayBuffer], { type: "application/pdf" }), draftFileName(`${templateName(report)}_제출본.pdf`, report.status === "published"));
  const photoNotice: Notice[] = own.photosLeftOut ? [{ variant: "info", text: l.tplPdfPhotosLeftOut(own.photosLeftOut) }] : [];
  return skipped.length
    ? [...photoNotice, { variant: "info", text: l.tplAssembleSkipped(skipped.map((s) => s.name).join(", ")) }]
    : [...photoNotice, { variant: "success", text: l.tplAssembleOk(out.getPageCount()) }];
}

export async function downloadReportDocx(client: SupabaseClient, report: ProjectReport, projectName: string, l: ReportLabels): Promise<Notice[]> {
  const raw = (report.data as { filled?: FilledSection[] }).filled ?? [];
  const loaded = await loadSectionPhotos(client, raw.filter((s) => s.photos?.length || s.netMaps?.length), netMapRendererOnDemand(client));
  const blob = await buildReportDocx({
    templateName: templateName(report),
    title: report.title,
    projectName,
    periodStart: report.period_start ?? "",
    periodEnd: report.period_end ?? "",
    statusLabel: statusLabel(report.status, l),
    filled: markMissingMaps(raw, loaded.missingMaps, l),
    photos: loaded.photos,
  });
  downloadBlob(blob, draftFileName(templateReportFileName(report.period_end ?? "", "docx"), report.status === "published"));
  const missing = missingMapsMessage(loaded.missingMaps, loaded.mapCount, l);
  return missing ? [{ variant: "error", text: missing, missingMaps: loaded.missingMaps }] : [];
}
