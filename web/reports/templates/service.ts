// The report studio's records: template sets and their sample reports, numbered template
// versions (numbered again by the database under the set's lock) and the office files of each version.
import type { SupabaseClient } from "@supabase/supabase-js";
import { fail } from "../../core/backend/answers";
import { requireClient } from "../../core/backend/client";
import { ApiError } from "../../core/diag/api-error";
import { DRAWINGS_BUCKET } from "../../projects/service/sheet-files";
import { PART_FORMATS, type PartFormat, type ReportTemplate, type TemplatePart, type TemplateSection, type TemplateSet, type TemplateSource } from "./types";

type Client = SupabaseClient | null;

export const SOURCE_TEXT_MAX = 400_000;
export const PART_NAME_MAX = 200;
export const PART_FORMAT_REFUSED = "한글(HWP)·HWPX·DOCX·PPTX 만 서식 원본으로 쓸 수 있습니다";
export const SECTIONS_REQUIRED = "최소 1개 섹션이 필요합니다";

const deleted = (answer: { data: unknown; error: { message: string } | null }): number => {
  fail(answer.error);
  return Array.isArray(answer.data) ? answer.data.length : 0;
};

async function signedIn(c: SupabaseClient): Promise<void> {
  const { data } = await c.auth.getSession();
  if (!data.session) throw new ApiError("authRequired");
}

export async function listTemplateSets(client: Client, orgId: string): Promise<TemplateSet[]> {
  const { data, error } = await requireClient(client).from("report_template_sets").select("*").eq("org_id", orgId).order("created_at", { ascending: false });
  fail(error);
  return (data ?? []) as TemplateSet[];
}

export async function createTemplateSet(client: Client, orgId: string, name: string, reportKind: string): Promise<TemplateSet> {
  const c = requireClient(client);
  await signedIn(c);
  const { data, error } = await c.from("report_template_sets").insert({ org_id: orgId, name: name.trim(), report_kind: reportKind.trim() }).select().single();
  fail(error);
  return data as TemplateSet;
}

export async function deleteTemplateSet(client: Client, id: string): Promise<void> {
  const c = requireClient(client);
  if (deleted(await c.from("report_template_sets").delete().eq("id", id).select("id")) === 0) throw new ApiError("templateSetDeleteDenied");
}

export async function listTemplateSources(client: Client, setId: string): Promise<TemplateSource[]> {
  const { data, error } = await requireClient(client).from("report_template_sources").select("*").eq("set_id", setId).order("created_at", { ascending: true });
  fail(error);
  return (data ?? []) as TemplateSource[];
}

export async function addTemplateSource(
  client: Client,
  setId: string,
  filename: string,
  format: string,
  text: string,
  fileB64?: string | null,
): Promise<TemplateSource> {
  const c = requireClient(client);
  await signedIn(c);
  const content = text.trim();
  if (content === "") throw new ApiError("docTextExtractFailed");
  if (content.length > SOURCE_TEXT_MAX) throw new ApiError("docTooLong", undefined, { length: content.length });
  const { data, error } = await c
    .from("report_template_sources")
    .insert({ set_id: setId, filename: filename.slice(0, 260), format, content_text: content, file_b64: fileB64 ?? null })
    .select()
    .single();
  fail(error);
  return data as TemplateSource;
}

export async function removeTemplateSource(client: Client, id: string): Promise<void> {
  const c = requireClient(client);
  if (deleted(await c.from("report_template_sources").delete().eq("id", id).select("id")) === 0) throw new ApiError("templateSetDeleteDenied");
}

export async function listReadyReportTemplates(client: Client, orgId: string): Promise<ReportTemplate[]> {
  const { data, error } = await requireClient(client)
    .from("report_templates")
    .select("*")
    .eq("org_id", orgId)
    .eq("status", "ready")
    .order("created_at", { ascending: false });
  fail(error);
  return (data ?? []) as ReportTemplate[];
}

/**
 * A new version of the set: the next number after the newest, recording the ready one it
 * replaces; then the older ready versions are archived and the set marked ready. The server
 * numbers the insert again under the set's lock and does both later steps itself, so a failure
 * there is only a warning.
 */
export async function createTemplateVersion(
  client: Client,
  orgId: string,
  setId: string,
  name: string,
  reportKind: string,
  sections: readonly TemplateSection[],
  masterSourceId?: string | null,
): Promise<ReportTemplate> {
  if (sections.length === 0) throw new Error(SECTIONS_REQUIRED);
  const c = requireClient(client);
  await signedIn(c);
  const newest = await c
    .from("report_templates")
    .select("id, version, status")
    .eq("set_id", setId)
    .order("version", { ascending: false })
    .order("created_at", { ascending: false })
    .limit(1);
  if (newest.error) throw new ApiError("templateVersionCheckFailed", newest.error.message);
  const last = (newest.data?.[0] ?? null) as Pick<ReportTemplate, "id" | "version" | "status"> | null;
  const inserted = await c
    .from("report_templates")
    .insert({
      org_id: orgId,
      set_id: setId,
      name,
      report_kind: reportKind,
      sections,
      version: (last?.version ?? 0) + 1,
      status: "ready",
      replaces_id: last?.status === "ready" ? last.id : null,
      ...(masterSourceId ? { master_source_id: masterSourceId } : {}),
    })
    .select()
    .single();
  fail(inserted.error);
  const row = inserted.data as ReportTemplate;
  const archived = await c.from("report_templates").update({ status: "archived" }).eq("set_id", setId).eq("status", "ready").lt("version", row.version);
  if (archived.error) console.warn(`[templates] 이전 버전 보관 실패(다음 확정 때 재시도됨): ${archived.error.message}`);
  fail((await c.from("report_template_sets").update({ status: "ready" }).eq("id", setId)).error);
  return row;
}

export async function archiveReportTemplate(client: Client, id: string): Promise<void> {
  const c = requireClient(client);
  if (deleted(await c.from("report_templates").update({ status: "archived" }).eq("id", id).select("id")) === 0) throw new ApiError("templateArchiveDenied");
}

/** Appends the sections whose titles the template lacks, after its highest order. */
export async function appendTemplateSections(
  client: Client,
  templateId: string,
  sections: readonly Omit<TemplateSection, "order">[],
): Promise<{ merged: TemplateSection[]; added: number }> {
  const { data, error } = await requireClient(client).rpc("append_template_sections", { p_template: templateId, p_sections: sections });
  if (error) throw new ApiError("templateSectionAppendDenied", error.message);
  const answer = data as { merged?: TemplateSection[]; added?: number } | null;
  return { merged: answer?.merged ?? [], added: answer?.added ?? 0 };
}

/** The version's current sections. */
export async function fetchTemplateSections(client: Client, templateId: string): Promise<TemplateSection[]> {
  const { data, error } = await requireClient(client).from("report_templates").select("sections").eq("id", templateId).maybeSingle();
  fail(error);
  const sections = (data as { sections: unknown } | null)?.sections;
  return Array.isArray(sections) ? (sections as TemplateSection[]) : [];
}

export async function fetchTemplateMaster(client: Client, templateId: string): Promise<{ filename: string; fileB64: string } | null> {
  const c = requireClient(client);
  const { data: template, error } = await c.from("report_templates").select("master_source_id").eq("id", templateId).maybeSingle();
  fail(error);
  const sourceId = (template as { master_source_id: string | null } | null)?.master_source_id;
  if (!sourceId) return null;
  const { data: source, error: sourceError } = await c.from("report_template_sources").select("filename, file_b64").eq("id", sourceId).maybeSingle();
  fail(sourceError);
  const row = source as { filename: string; file_b64: string | null } | null;
  return row?.file_b64 ? { filename: row.filename, fileB64: row.file_b64 } : null;
}

export async function listTemplateParts(client: Client, templateId: string): Promise<TemplatePart[]> {
  const { data, error } = await requireClient(client).from("report_template_parts").select("*").eq("template_id", templateId).order("ord", { ascending: true });
  fail(error);
  return (data ?? []) as TemplatePart[];
}

export async function addTemplatePart(client: Client, templateId: string, name: string, ord: number): Promise<TemplatePart> {
  const c = requireClient(client);
  await signedIn(c);
  const { data, error } = await c.from("report_template_parts").insert({ template_id: templateId, name: name.trim().slice(0, PART_NAME_MAX), ord }).select().single();
  fail(error);
  return data as TemplatePart;
}

export function partFormatOf(fileName: string): PartFormat | null {
  const dot = fileName.lastIndexOf(".");
  const ext = dot < 0 ? "" : fileName.slice(dot + 1).toLowerCase();
  return (PART_FORMATS as readonly string[]).includes(ext) ? (ext as PartFormat) : null;
}

export const templatePartPath = (orgId: string, partId: string, format: PartFormat): string => `${orgId}/tplpart_${partId}__${crypto.randomUUID()}.${format}`;

/** Stores the file under a new name, points the part at it, and only then lets the old file go. */
export async function uploadTemplatePartFile(client: Client, orgId: string, part: TemplatePart, file: File): Promise<TemplatePart> {
  const format = partFormatOf(file.name);
  if (!format) throw new Error(PART_FORMAT_REFUSED);
  const c = requireClient(client);
  const bucket = c.storage.from(DRAWINGS_BUCKET);
  const path = templatePartPath(orgId, part.id, format);
  const stored = await bucket.upload(path, file, { upsert: false, contentType: "application/octet-stream" });
  fail(stored.error);
  const { data, error } = await c
    .from("report_template_parts")
    .update({ storage_path: path, file_name: file.name.slice(0, 260), file_size: file.size, format })
    .eq("id", part.id)
    .select()
    .maybeSingle();
  if (error || !data) {
    await bucket.remove([path]).catch(() => undefined);
    throw new Error(error?.message ?? "template part not updated");
  }
  if (part.storage_path && part.storage_path !== path) await bucket.remove([part.storage_path]).catch(() => undefined);
  return data as TemplatePart;
}

export async function downloadTemplatePartFile(client: Client, part: TemplatePart): Promise<Blob | null> {
  if (!part.storage_path) return null;
  const { data, error } = await requireClient(client).storage.from(DRAWINGS_BUCKET).download(part.storage_path);
  fail(error);
  return data ?? null;
}

export async function deleteTemplatePart(client: Client, part: TemplatePart): Promise<void> {
  const c = requireClient(client);
  if (deleted(await c.from("report_template_parts").delete().eq("id", part.id).select("id")) === 0) throw new ApiError("templatePartDeleteDenied");
  if (part.storage_path) await c.storage.from(DRAWINGS_BUCKET).remove([part.storage_path]).catch(() => undefined);
}
