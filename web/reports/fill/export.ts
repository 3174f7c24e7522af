// A template report written into its company's own forms: the version's part files (or its
// master sample when it has none), filled with the project's document labels and the sections.
import type { SupabaseClient } from "@supabase/supabase-js";
import type { ReportLabels } from "../sections/fill";
import type { FilledSection, TemplateReportData } from "../sections/types";
import type { ProjectReport } from "../service";
import { downloadTemplatePartFile, fetchTemplateMaster, fetchTemplateSections, listTemplateParts } from "../templates/service";
import type { TemplatePart, TemplateSection } from "../templates/types";
import { fillPackage, type SlotPhoto } from "./package";
import type { ParagraphEdit } from "./paraEdits";
import { loadPhoto, loadSectionPhotos, type MissingNetMap, type NetMapRenderer } from "./photos";
import type { OfficeFormat } from "./profile";
import type { FillItem, FillPhoto } from "./types";

export interface OfficePart {
  part: TemplatePart;
  blob: Blob | null;
  fileName: string;
}

export interface OfficeExport {
  parts: OfficePart[];
  legacy: { blob: Blob; fileName: string; replaced: number; total: number } | null;
  noMaster: boolean;
  replaced: number;
  total: number;
  paraEditsDone: number;
  paraEditsWanted: number;
  hwpSkipped: string[];
  missingMapsMessage: string | null;
  missingMaps: MissingNetMap[];
}

const labelCache = new Map<string, Promise<{ label: string; value: string }[]>>();

/** The project's document labels with their values, read once per project. */
export function projectDocLabels(client: SupabaseClient, projectId: string): Promise<{ label: string; value: string }[]> {
  let cached = labelCache.get(projectId);
  if (!cached) {
    cached = (async () => {
      const { data, error } = await client.from("project_info_doc_fill").select("doc_label, value, sort_order").eq("project_id", projectId).order("sort_order");
      if (error) {
        console.warn("[projectInfoApi] document labels unavailable", error.message);
        labelCache.delete(projectId);
        return [];
      }
      return ((data ?? []) as { doc_label: string | null; value: string | null }[]).flatMap((row) =>
        row.doc_label?.trim() && row.value?.trim() ? [{ label: row.doc_label.trim(), value: row.value.trim() }] : [],
      );
    })();
    labelCache.set(projectId, cached);
  }
  return cached;
}

const FORMATS: readonly OfficeFormat[] = ["docx", "hwpx", "pptx"];
const formatOfName = (name: string): OfficeFormat | null => {
  const ext = name.slice(name.lastIndexOf(".") + 1).toLowerCase();
  return (FORMATS as readonly string[]).includes(ext) ? (ext as OfficeFormat) : null;
};

function toBase64(bytes: Uint8Array): string {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

interface SectionItem {
  item: FillItem;
  section: TemplateSection;
}

/** Section items: cut-out conditional sections, and the filled value of each recognised passage. */
export function sectionItems(sections: readonly TemplateSection[], filled: readonly FilledSection[], photos: Record<string, (FillPhoto | null)[]>): SectionItem[] {
  return sections.flatMap((section) => {
    const excerpt = section.excerpt?.trim();
    if (section.kind === "fixed" || !excerpt) return [];
    const f = filled.find((s) => s.title === section.title);
    if (!f) return section.kind === "conditional" ? [{ section, item: { anchor: excerpt, remove: true, headingText: section.title } }] : [];
    if (!f.text && !f.table) return [];
    const value = excerpt.endsWith("사진첩") && f.anchorText ? f.anchorText : f.text;
    const item: FillItem = { anchor: excerpt, value, ...(f.table ? { table: f.table } : {}), ...(photos[f.title] ? { photos: photos[f.title] } : {}) };
    return [{ section, item }];
  });
}

/** Marks the rows whose net map is missing, in their first cell. */
export function markMissingMaps(filled: readonly FilledSection[], missing: readonly MissingNetMap[], l: ReportLabels): FilledSection[] {
  return filled.map((section) => {
    const mine = missing.filter((m) => m.section === section.title);
    if (!mine.length || !section.table) return section;
    const rows = section.table.rows.map((row, i) => {
      const gap = mine.find((m) => m.index === i);
      return gap && row.length ? [`${row[0]} ${l.tplNetMapMissingMark(l.tplNetMapReason(gap.reason))}`, ...row.slice(1)] : row;
    });
    return { ...section, table: { ...section.table, rows } };
  });
}

export function missingMapsMessage(missing: readonly MissingNetMap[], total: number, l: ReportLabels): string | null {
  if (!missing.length) return null;
  const counts = new Map<string, number>();
  for (const m of missing) counts.set(m.reason, (counts.get(m.reason) ?? 0) + 1);
  const reasons = [...counts].map(([reason, n]) => `${l.tplNetMapReason(reason)} ${n}`).join(" · ");
  return l.tplNetMapMissing(missing.length, total, reasons);
}

/** The images put into the part's slots in the editor; one that cannot be read leaves its slot as the form has it. */
export async function slotPhotosOf(client: SupabaseClient, data: TemplateReportData, partId: string): Promise<SlotPhoto[]> {
  const edits = Object.entries(data.imageEdits?.[partId] ?? {});
  const photos = await Promise.all(edits.map(([, edit]) => loadPhoto(client, { storagePath: edit.storagePath })));
  return edits.flatMap(([key], i) => (photos[i] ? [{ key, photo: photos[i] }] : []));
}

export async function exportTemplateReportToOffice(
  client: SupabaseClient,
  report: ProjectReport,
  l: ReportLabels,
  options: { paraEdits?: boolean; renderNetMap?: NetMapRenderer } = {},
): Promise<OfficeExport> {
  const data = report.data as unknown as TemplateReportData;
  const sections = report.template_id ? await fetchTemplateSections(client, report.template_id) : [];
  const titles = sections.map((s) => s.title);
  const raw = Array.isArray(data.filled) ? data.filled : [];
  const loaded = await loadSectionPhotos(client, raw.filter((s) => s.photos?.length || s.netMaps?.length), options.renderNetMap);
  const filled = markMissingMaps(raw, loaded.missingMaps, l);
  const labelItems: FillItem[] = (await projectDocLabels(client, report.project_id)).map(({ label, value }) => ({ anchor: label, value, overwrite: true }));
  const items = sectionItems(sections, filled, loaded.photos);
  const out: OfficeExport = {
    parts: [],
    legacy: null,
    noMaster: false,
    replaced: 0,
    total: 0,
    paraEditsDone: 0,
    paraEditsWanted: 0,
    hwpSkipped: [],
    missingMapsMessage: missingMapsMessage(loaded.missingMaps, loaded.mapCount, l),
    missingMaps: loaded.missingMaps,
  };
  const parts = report.template_id ? (await listTemplateParts(client, report.template_id)).filter((p) => p.storage_path) : [];
  if (parts.length === 0) {
    const master = report.template_id ? await fetchTemplateMaster(client, report.template_id) : null;
    const format = master ? formatOfName(master.filename) : null;
    if (!master || !format) return { ...out, noMaster: true };
    const result = await fillPackage(master.fileB64, format, [...labelItems, ...items.map((i) => i.item)], { sectionTitles: titles });
    return { ...out, legacy: { blob: result.blob, fileName: master.filename, replaced: result.replaced, total: result.total }, replaced: result.replaced, total: result.total };
  }
  for (const part of parts) {
    const format = part.format ?? formatOfName(part.file_name ?? "");
    const fileName = part.file_name || `${part.name}.${format ?? "bin"}`;
    if (format === "hwp" || !format) {
      out.hwpSkipped.push(part.file_name || part.name);
      continue;
    }
    const mine = items.filter((i) => i.section.partId === part.id);
    const edits: ParagraphEdit[] = options.paraEdits ? Object.values(data.paraEdits?.[part.id] ?? {}) : [];
    out.paraEditsWanted += edits.length;
    const file = await downloadTemplatePartFile(client, part);
    if (!file) {
      out.parts.push({ part, blob: null, fileName });
      continue;
    }
    const result = await fillPackage(toBase64(new Uint8Array(await file.arrayBuffer())), format, [...labelItems, ...mine.map((i) => i.item)], {
      sectionTitles: sections.filter((s) => s.partId === part.id).map((s) => s.title),
      paraEdits: edits,
      slotPhotos: format === "hwpx" ? await slotPhotosOf(client, data, part.id) : [],
    });
    out.parts.push({ part, blob: result.blob, fileName });
    out.replaced += result.replaced;
    out.total += result.total;
    out.paraEditsDone += result.paraEditsApplied;
  }
  return out;
}
