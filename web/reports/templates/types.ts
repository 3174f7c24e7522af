// An organisation's report templates: sets of sample reports, numbered versions, their sections
// and the office files a report is written into.

export type SectionKind = "fixed" | "input" | "auto" | "calc" | "ai" | "repeat" | "conditional";
export const SECTION_KINDS: readonly SectionKind[] = ["fixed", "input", "auto", "calc", "ai", "repeat", "conditional"];

export const TEMPLATE_BINDINGS = [
  "project.name",
  "project.site",
  "project.client",
  "project.code",
  "period",
  "sheets.register",
  "dailyLogs.summary",
  "issues.summary",
  "issues.all",
  "rfis.summary",
  "rfis.all",
  "meetings.summary",
  "decisions.ledger",
  "submittals.summary",
  "markups.summary",
  "exteriorSurvey.damageTable",
  "exteriorSurvey.netMaps",
  "exteriorSurvey.album",
  "inspections.summary",
  "inspections.all",
  "inspections.byType",
] as const;

export const SECTION_CONDITIONS = ["issues.open", "issues.overdue", "rfis.open", "rfis.overdue", "always"] as const;

export interface TemplateSection {
  title: string;
  kind: SectionKind;
  order: number;
  binding?: string;
  fixedText?: string;
  prompt?: string;
  condition?: string;
  repeatOf?: "photos" | "rows";
  excerpt?: string;
  partId?: string;
}

/** A binding split at its first colon: the base and the field-set key, both trimmed. */
export function splitBinding(binding: string | undefined): { base: string; setKey: string } {
  const text = binding ?? "";
  const colon = text.indexOf(":");
  return colon < 0 ? { base: text.trim(), setKey: "" } : { base: text.slice(0, colon).trim(), setKey: text.slice(colon + 1).trim() };
}

export type TemplateSetStatus = "collecting" | "analyzing" | "review" | "ready" | "failed";

export interface TemplateSet {
  id: string;
  org_id: string;
  name: string;
  report_kind: string;
  status: TemplateSetStatus;
  analysis: { sections?: TemplateSection[]; diffStats?: { total: number; fixed: number; changed: number } } | null;
  created_by: string | null;
  created_at: string;
}

export interface TemplateSource {
  id: string;
  set_id: string;
  filename: string;
  format: string;
  content_text: string;
  file_b64: string | null;
  created_at: string;
}

export interface ReportTemplate {
  id: string;
  org_id: string;
  set_id: string;
  name: string;
  report_kind: string;
  sections: TemplateSection[];
  version: number;
  status: "ready" | "archived";
  replaces_id: string | null;
  master_source_id: string | null;
  created_by: string | null;
  created_at: string;
}

export type PartFormat = "hwp" | "docx" | "hwpx" | "pptx";
export const PART_FORMATS: readonly PartFormat[] = ["hwp", "docx", "hwpx", "pptx"];

export interface TemplatePart {
  id: string;
  template_id: string;
  name: string;
  ord: number;
  storage_path: string | null;
  file_name: string | null;
  file_size: number | null;
  format: PartFormat | null;
}
