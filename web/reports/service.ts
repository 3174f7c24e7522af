// A project's reports: the list, new weekly and monthly reports over the period snapshot the
// database gathers, status, summary, publishing, schedules, and compare-and-swap saves of a
// report's data.
import type { SupabaseClient } from "@supabase/supabase-js";
import { fail } from "../core/backend/answers";
import { requireClient } from "../core/backend/client";
import { ApiError } from "../core/diag/api-error";
import { formatLocalDate } from "../core/local-date";
import { DRAWINGS_BUCKET } from "../projects/service/sheet-files";
import { loadExteriorSurvey } from "./sections/exterior";
import { fillTemplateSections, type ReportLabels } from "./sections/fill";
import { buildInspectionTables } from "./sections/inspections";
import { buildIssuePhotoAlbum, loadIssueAlbumSources } from "./sections/issueAlbum";
import type { CalcTable, PhotoAlbum, TemplateFillData, TemplateReportData } from "./sections/types";
import type { FinalSnapshot, PeriodSnapshot, ProjectDetails } from "./snapshot";
import { splitBinding, type ReportTemplate, type TemplateSection } from "./templates/types";

type Client = SupabaseClient | null;

export type ReportType = "weekly" | "monthly" | "final" | "template";
export type ReportStatus = "draft" | "in_review" | "published";

export interface ProjectReport {
  id: string;
  project_id: string;
  report_type: ReportType;
  title: string;
  period_start: string | null;
  period_end: string | null;
  data: Record<string, unknown>;
  status: ReportStatus;
  summary_final: string | null;
  ai_summary: string | null;
  published_at: string | null;
  template_id: string | null;
  created_by: string | null;
  created_at: string;
  updated_at: string;
}

export interface ReportSchedule {
  id: string;
  project_id: string;
  cadence: "weekly" | "monthly";
  enabled: boolean;
}

export const SUMMARY_MAX = 8000;
const SAVE_ATTEMPTS = 3;

/** Ids of the rows a write touched; none means the server refused it. */
function touched(answer: { data: unknown; error: { message: string } | null }): number {
  fail(answer.error);
  return Array.isArray(answer.data) ? answer.data.length : 0;
}

export async function listProjectReports(client: Client, projectId: string): Promise<ProjectReport[]> {
  if (!client) return [];
  const { data, error } = await client
    .from("project_reports")
    .select("*")
    .eq("project_id", projectId)
    .order("period_start", { ascending: false, nullsFirst: false })
    .order("created_at", { ascending: false });
  fail(error);
  return (data ?? []) as ProjectReport[];
}

const localZone = (): string => Intl.DateTimeFormat().resolvedOptions().timeZone;

/** The period's figures, counted by the user's local dates. */
export async function periodSnapshot(client: Client, projectId: string, start: string, end: string, now: Date = new Date()): Promise<PeriodSnapshot> {
  const c = requireClient(client);
  const { data, error } = await c.rpc("report_period_snapshot", {
    p_project: projectId,
    p_start: start,
    p_end: end,
    p_today: formatLocalDate(now),
    p_zone: localZone(),
  });
  fail(error);
  return data as PeriodSnapshot;
}

/** The project's first recorded day, today at the latest. */
async function projectStart(c: SupabaseClient, projectId: string, today: string): Promise<string> {
  const { data, error } = await c.rpc("report_project_start", { p_project: projectId, p_today: today, p_zone: localZone() });
  fail(error);
  return typeof data === "string" ? data : today;
}

/** The period figures from `start` to today plus the project's whole record. */
async function finalSnapshot(c: SupabaseClient, projectId: string, sections: readonly string[], start: string, today: string): Promise<FinalSnapshot> {
  const { data, error } = await c.rpc("report_final_snapshot", { p_project: projectId, p_sections: sections, p_start: start, p_today: today, p_zone: localZone() });
  fail(error);
  return data as FinalSnapshot;
}

export const FINAL_CHAPTERS = ["sheets", "dailyLogs", "issues", "rfis", "meetings", "decisions"] as const;
export const CHAPTER_REQUIRED = "최소 1개 장을 포함해야 합니다";

export async function createFinalReport(
  client: Client,
  projectId: string,
  title: string,
  project: ProjectDetails,
  sections: readonly string[],
  now: Date = new Date(),
): Promise<ProjectReport> {
  if (sections.length === 0) throw new Error(CHAPTER_REQUIRED);
  const c = requireClient(client);
  const today = formatLocalDate(now);
  const start = await projectStart(c, projectId, today);
  const data = { ...(await finalSnapshot(c, projectId, sections, start, today)), project };
  const { data: row, error } = await c
    .from("project_reports")
    .insert({ project_id: projectId, report_type: "final", title: title.trim(), period_start: start, period_end: today, data })
    .select()
    .single();
  fail(error);
  return row as ProjectReport;
}

export interface TemplateReportRequest {
  projectId: string;
  title: string;
  project: ProjectDetails;
  template: Pick<ReportTemplate, "id" | "name" | "sections">;
  inputs: Readonly<Record<string, string>>;
  labels: ReportLabels;
  calcTables?: Readonly<Record<string, CalcTable>>;
  albums?: Readonly<Record<string, PhotoAlbum>>;
  periodStart?: string | null;
  periodEnd?: string | null;
  issueDate?: string | null;
  submitDate?: string | null;
  surveyId?: string | null;
  now?: Date;
}

/** The field-set key of the exterior-survey sections ("" for the default), or null without any. */
export function exteriorSetKey(sections: readonly TemplateSection[]): string | null {
  const keys = sections.filter((s) => s.binding?.trim().startsWith("exteriorSurvey.")).map((s) => splitBinding(s.binding).setKey);
  if (keys.length === 0) return null;
  const named = keys.filter(Boolean);
  const used = named[0] ?? "";
  const conflicting = [...new Set(named.filter((k) => k !== used))];
  if (conflicting.length) console.warn("[reportsApi] exteriorSurvey.* set-key suffix differs between sections", { used, conflicting });
  return used;
}

/** One issue photo album per repeat photo section. */
async function issueAlbums(c: SupabaseClient, projectId: string, sections: readonly TemplateSection[], l: ReportLabels): Promise<Record<string, PhotoAlbum>> {
  const repeats = sections.filter((s) => s.kind === "repeat" && s.repeatOf !== "rows");
  if (repeats.length === 0) return {};
  const { issues, photos } = await loadIssueAlbumSources(c, projectId);
  const labels = { no: l.tplAlbumNo, member: l.tplAlbumMember, measure: l.tplAlbumMeasure, photo: l.tplAlbumPhoto, before: l.tplAlbumBefore, after: l.tplAlbumAfter };
  return Object.fromEntries(repeats.map((s) => [s.title, buildIssuePhotoAlbum(issues, photos, labels, s.binding)]));
}

/** Fills every section of the template from the project's record and stores the report as a draft. */
export async function createTemplateReport(client: Client, request: TemplateReportRequest): Promise<ProjectReport> {
  const c = requireClient(client);
  const { data: session } = await c.auth.getSession();
  if (!session.session) throw new ApiError("authRequired");
  const today = formatLocalDate(request.now ?? new Date());
  const start = request.periodStart || (await projectStart(c, request.projectId, today));
  const end = request.periodEnd || today;
  const snapshot: TemplateFillData = { ...(await finalSnapshot(c, request.projectId, FINAL_CHAPTERS, start, today)), project: request.project };
  const round = request.surveyId;
  const inspections = await buildInspectionTables(c, request.projectId, request.labels.tplInspNoHead, round);
  if (inspections) snapshot.inspections = inspections;
  const setKey = exteriorSetKey(request.template.sections);
  if (setKey !== null) {
    const survey = await loadExteriorSurvey(c, request.projectId, { setKey, round });
    if (survey.zones.length) snapshot.exteriorSurvey = survey.zones;
  }
  const filled = fillTemplateSections(request.template.sections, {
    data: snapshot,
    inputs: request.inputs,
    labels: request.labels,
    period: { start, end },
    calcTables: request.calcTables ?? {},
    albums: { ...(await issueAlbums(c, request.projectId, request.template.sections, request.labels)), ...request.albums },
  });
  const data: TemplateReportData = {
    version: 1,
    generated_at: new Date().toISOString(),
    templateId: request.template.id,
    templateName: request.template.name,
    filled,
    ...(request.issueDate ? { issueDate: request.issueDate } : {}),
    ...(request.submitDate ? { submitDate: request.submitDate } : {}),
    ...(request.surveyId !== undefined ? { surveyId: request.surveyId } : {}),
  };
  const { data: row, error } = await c
    .from("project_reports")
    .insert({ project_id: request.projectId, report_type: "template", title: request.title.trim(), period_start: start, period_end: end, data, template_id: request.template.id })
    .select()
    .single();
  fail(error);
  return row as ProjectReport;
}

export async function createPeriodReport(
  client: Client,
  projectId: string,
  title: string,
  start: string,
  end: string,
  type: "weekly" | "monthly" = "weekly",
): Promise<ProjectReport> {
  const c = requireClient(client);
  const data = await periodSnapshot(c, projectId, start, end);
  const { data: row, error } = await c
    .from("project_reports")
    .insert({ project_id: projectId, report_type: type, title: title.trim(), period_start: start, period_end: end, data })
    .select()
    .single();
  fail(error);
  return row as ProjectReport;
}

export async function deleteProjectReport(client: Client, id: string): Promise<void> {
  const c = requireClient(client);
  if (touched(await c.from("project_reports").delete().eq("id", id).select("id")) === 0) throw new ApiError("reportDeleteDenied");
}

export async function setProjectReportStatus(client: Client, id: string, status: "draft" | "in_review"): Promise<void> {
  const c = requireClient(client);
  if (touched(await c.from("project_reports").update({ status }).eq("id", id).select("id")) === 0) throw new ApiError("reportStatusDenied");
}

export async function saveReportSummary(client: Client, id: string, text: string): Promise<void> {
  const c = requireClient(client);
  const summary = text.trim();
  if (summary.length > SUMMARY_MAX) throw new ApiError("summaryTooLong", undefined, { length: summary.length });
  const answer = await c.from("project_reports").update({ summary_final: summary === "" ? null : summary }).eq("id", id).select("id");
  if (touched(answer) === 0) throw new ApiError("summarySaveDenied");
}

export async function publishProjectReport(client: Client, id: string): Promise<void> {
  const { error } = await requireClient(client).rpc("publish_project_report", { p_report: id });
  if (error) throw new Error(error.message);
}

export interface ReportData {
  data: Record<string, unknown>;
  revision: string;
}

export async function readReportData(client: Client, id: string): Promise<ReportData | null> {
  const { data, error } = await requireClient(client).from("project_reports").select("data, updated_at").eq("id", id).maybeSingle();
  fail(error);
  const row = data as { data: Record<string, unknown>; updated_at: unknown } | null;
  return row && typeof row.updated_at === "string" ? { data: row.data, revision: row.updated_at } : null;
}

interface FilledSection {
  title?: unknown;
  text?: unknown;
  table?: unknown;
  confirmed?: unknown;
  confirmedBy?: unknown;
  confirmedAt?: unknown;
}

const filledOf = (data: Record<string, unknown>): FilledSection[] => (Array.isArray(data.filled) ? (data.filled as FilledSection[]) : []);

/** A confirmed section whose text or table is no longer what was stored loses its confirmation. */
export function dropStaleConfirmations(stored: Record<string, unknown>, next: Record<string, unknown>): Record<string, unknown> {
  const before = new Map(filledOf(stored).map((s) => [s.title, s]));
  if (!Array.isArray(next.filled)) return next;
  const filled = filledOf(next).map((section) => {
    if (section.confirmed !== true) return section;
    const old = before.get(section.title);
    // A confirmation given in this very change stands; one given earlier holds only while the content does.
    if (old === undefined || old.confirmed !== true) return section;
    if (JSON.stringify(old.text) === JSON.stringify(section.text) && JSON.stringify(old.table) === JSON.stringify(section.table)) return section;
    const { confirmedBy: _by, confirmedAt: _at, ...rest } = section;
    return { ...rest, confirmed: false };
  });
  return { ...next, filled };
}

/** Applies `change` to the stored data and writes it only over the revision it read; lost races are tried again. */
export async function saveReportData(
  client: Client,
  id: string,
  change: (data: Record<string, unknown>) => Record<string, unknown>,
): Promise<Record<string, unknown>> {
  const c = requireClient(client);
  for (let attempt = 0; attempt < SAVE_ATTEMPTS; attempt++) {
    const current = await readReportData(c, id);
    if (!current) throw new ApiError("templateReportSaveDenied");
    const data = dropStaleConfirmations(current.data, change(current.data));
    const { data: rows, error } = await c.from("project_reports").update({ data }).eq("id", id).eq("updated_at", current.revision).select("data");
    fail(error);
    if (Array.isArray(rows) && rows.length === 1) return (rows[0] as { data: Record<string, unknown> }).data;
    const now = await readReportData(c, id);
    if (!now) throw new ApiError("templateReportSaveDenied");
    if (now.revision === current.revision) throw new ApiError("templateReportEditDenied");
  }
  throw new ApiError("reportConflict");
}

type ImageEdit = NonNullable<TemplateReportData["imageEdits"]>[string][string];

/** A report image's object name: the slot key kept to letters, digits, "_" and "-". */
export const reportImagePath = (projectId: string, reportId: string, slotKey: string, format: ImageEdit["format"]): string =>
  `${projectId}/rptimg_${reportId}__${slotKey.replace(/[^A-Za-z0-9_-]/g, "_")}__${crypto.randomUUID()}.${format === "png" ? "png" : "jpg"}`;

/** Stores an image put into a slot of a template report's part and records it; an unrecorded object is removed again. */
export async function saveReportImageEdit(
  client: Client,
  projectId: string,
  reportId: string,
  partId: string,
  slotKey: string,
  image: Blob,
  width: number,
  height: number,
  format: ImageEdit["format"],
): Promise<ImageEdit> {
  const bucket = requireClient(client).storage.from(DRAWINGS_BUCKET);
  const storagePath = reportImagePath(projectId, reportId, slotKey, format);
  fail((await bucket.upload(storagePath, image, { upsert: false, contentType: format === "png" ? "image/png" : "image/jpeg" })).error);
  const edit: ImageEdit = { storagePath, width, height, format };
  try {
    await saveReportData(client, reportId, (data) => {
      const edits = (data.imageEdits ?? {}) as NonNullable<TemplateReportData["imageEdits"]>;
      return { ...data, imageEdits: { ...edits, [partId]: { ...edits[partId], [slotKey]: edit } } };
    });
  } catch (error) {
    const removed = await bucket.remove([storagePath]).then((answer) => !answer.error, () => false);
    if (!removed) console.warn("[reportsApi] saveReportImageEdit rollback failed", storagePath);
    throw error;
  }
  return edit;
}

export async function listReportSchedules(client: Client, projectId: string): Promise<ReportSchedule[]> {
  if (!client) return [];
  const { data, error } = await client.from("report_schedules").select("id, project_id, cadence, enabled").eq("project_id", projectId);
  fail(error);
  return (data ?? []) as ReportSchedule[];
}

export async function saveReportSchedule(client: Client, projectId: string, cadence: "weekly" | "monthly", enabled: boolean): Promise<void> {
  const c = requireClient(client);
  const answer = await c.from("report_schedules").upsert({ project_id: projectId, cadence, enabled }, { onConflict: "project_id,cadence" }).select("id");
  if (touched(answer) === 0) throw new ApiError("reportScheduleSaveDenied");
}
