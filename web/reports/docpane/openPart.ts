// Opens one form part for the document pane: the blank form, or the filled one (for HWPX the
// office export's merged package, computed once per report revision, else the live fill),
// with the saved paragraph and image edits put back and the sections located again.
import type { SupabaseClient } from "@supabase/supabase-js";
import { retryChunkImport } from "../../core/chunkImport";
import type { HwpDocument } from "../../documents/hwp/hwpBridge";
import { exportTemplateReportToOffice, projectDocLabels, slotPhotosOf, type OfficeExport } from "../fill/export";
import { assignSlotPhotos, liveFillHwp } from "../fill/hwpLive";
import { listParagraphs } from "../fill/locate";
import { loadSectionPhotos } from "../fill/photos";
import { netMapRendererOnDemand } from "../maps/onDemand";
import type { ReportLabels } from "../sections/fill";
import type { TemplateReportData } from "../sections/types";
import type { ProjectReport } from "../service";
import { downloadTemplatePartFile } from "../templates/service";
import type { TemplatePart, TemplateSection } from "../templates/types";
import { filledRevision, locateTargets, paneTargets, type PaneLocations } from "./locations";
import { applyPaneParagraphEdits } from "./paraEdits";

export const LARGE_FILE_BYTES = 10 * 1024 * 1024;

export interface OpenedPart {
  doc: HwpDocument;
  filled: boolean;
  locations: PaneLocations;
  /** By the paragraph ("sec:para") a saved edit landed in, the key it is saved under. */
  landedEdits: Map<string, string>;
}

export interface OpenPartInput {
  client: SupabaseClient;
  report: ProjectReport;
  part: TemplatePart;
  sections: readonly TemplateSection[];
  labels: ReportLabels;
  fill: boolean;
  /** Told the size of a large part file before it is read. */
  onLargeFile?: (bytes: number) => void;
}

const merged = new Map<string, Promise<OfficeExport>>();

/** The office export of this report revision, shared by every part the pane opens. */
function mergedExport(client: SupabaseClient, report: ProjectReport, labels: ReportLabels): Promise<OfficeExport> {
  // The editor hands on its own saves without a new revision stamp.
  const key = `${report.id}@${report.updated_at}#${filledRevision((report.data as unknown as TemplateReportData).filled)}`;
  let pending = merged.get(key);
  if (!pending) {
    for (const old of merged.keys()) if (old.startsWith(`${report.id}@`)) merged.delete(old);
    pending = exportTemplateReportToOffice(client, report, labels, { renderNetMap: netMapRendererOnDemand(client) });
    pending.catch(() => merged.delete(key));
    merged.set(key, pending);
  }
  return pending;
}

async function partBytes(client: SupabaseClient, part: TemplatePart, onLargeFile?: (bytes: number) => void): Promise<Uint8Array> {
  if ((part.file_size ?? 0) > LARGE_FILE_BYTES) onLargeFile?.(part.file_size!);
  const file = await downloadTemplatePartFile(client, part);
  const bytes = file ? new Uint8Array(await file.arrayBuffer()) : new Uint8Array();
  if (!bytes.length) throw new Error("storage empty");
  return bytes;
}

async function mergedBytes(input: OpenPartInput): Promise<Uint8Array | null> {
  if (input.part.format !== "hwpx") return null;
  try {
    const result = await mergedExport(input.client, input.report, input.labels);
    const blob = result.parts.find((p) => p.part.id === input.part.id)?.blob;
    if (!blob) throw new Error("no merged package for the part");
    return new Uint8Array(await blob.arrayBuffer());
  } catch (error) {
    console.warn("[ReportDocPane] merged preview failed — falling back to live fill", error);
    return null;
  }
}

async function liveFill(input: OpenPartInput, doc: HwpDocument): Promise<void> {
  const data = input.report.data as unknown as TemplateReportData;
  const filled = Array.isArray(data.filled) ? data.filled : [];
  const targets = paneTargets(input.sections, filled, input.part.id);
  const mine = filled.filter((f) => targets.some((t) => t.title === f.title));
  const photos = await loadSectionPhotos(input.client, mine.filter((s) => s.photos?.length));
  const sections = targets.map((t) => {
    const f = mine.find((s) => s.title === t.title)!;
    const value = t.passage.endsWith("사진첩") && f.anchorText ? f.anchorText : f.text;
    return { title: t.title, excerpt: t.passage, value, photos: photos.photos[t.title] };
  });
  liveFillHwp(doc, sections, await projectDocLabels(input.client, input.report.project_id));
}

export async function openPart(input: OpenPartInput): Promise<OpenedPart> {
  const data = input.report.data as unknown as TemplateReportData;
  const preview = input.fill ? await mergedBytes(input) : null;
  const bytes = preview ?? (await partBytes(input.client, input.part, input.onLargeFile));
  const { openHwpDocument } = await retryChunkImport(() => import("../../documents/hwp/hwpBridge"));
  const doc = await openHwpDocument(bytes);
  try {
    let landedEdits = new Map<string, string>();
    if (input.fill) {
      if (!preview) await liveFill(input, doc);
      landedEdits = applyPaneParagraphEdits(doc, listParagraphs(doc), data.paraEdits?.[input.part.id] ?? {});
      assignSlotPhotos(doc, await slotPhotosOf(input.client, data, input.part.id));
    }
    const filled = Array.isArray(data.filled) ? data.filled : [];
    const locations = locateTargets(doc, listParagraphs(doc), paneTargets(input.sections, filled, input.part.id), input.fill);
    return { doc, filled: input.fill, locations, landedEdits };
  } catch (error) {
    doc.free();
    throw error;
  }
}
