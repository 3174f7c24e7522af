// Turns a template's sections into a report's filled sections: texts, tables, photos and the
// evidence each came from, out of the project's snapshot, the writer's inputs and uploads.
import type { Dictionary } from "../../text/dictionary";
import { splitBinding, type TemplateSection } from "../templates/types";
import { buildDamageTable, buildNetMaps, buildSurveyAlbum } from "./survey";
import type { CalcTable, FilledSection, PhotoAlbum, SectionOrigin, SectionTable, TemplateFillData } from "./types";

export type ReportLabels = Dictionary["report"];
const DASH = "—";

interface Fill {
  text: string;
  table?: SectionTable;
  photos?: FilledSection["photos"];
  netMaps?: FilledSection["netMaps"];
  anchorText?: string;
  evidence?: string[];
}

export interface FillContext {
  data: TemplateFillData;
  inputs: Readonly<Record<string, string>>;
  labels: ReportLabels;
  period: { start: string | null; end: string | null };
  calcTables: Readonly<Record<string, CalcTable>>;
  albums: Readonly<Record<string, PhotoAlbum>>;
}

const or = (value: string | null | undefined): string => (value === null || value === undefined || value.trim() === "" ? DASH : value);

export function conditionHolds(condition: string | undefined, data: TemplateFillData, periodEnd: string | null): boolean {
  switch (condition) {
    case "issues.open":
      return (data.issues?.openCount ?? 0) > 0;
    case "issues.overdue":
      return (data.issues?.highlights ?? []).some((h) => h.due !== null && h.due !== "" && (periodEnd === null || h.due < periodEnd));
    case "rfis.open":
      return (data.rfis?.openCount ?? 0) > 0;
    case "rfis.overdue":
      return (data.rfis?.overdue ?? []).length > 0;
    default:
      return true;
  }
}

function inputOr(ctx: FillContext, title: string, missing: string): Fill {
  const typed = (ctx.inputs[title] ?? "").trim();
  return { text: typed === "" ? missing : typed };
}

function inspectionFill(base: string, setKey: string, ctx: FillContext): Fill {
  const l = ctx.labels;
  const sets = (ctx.data.inspections?.sets ?? []).filter((s) => s.rows.length > 0);
  const missing = { text: l.tplInputMissing };
  const evidence = ctx.data.inspections?.evidence ?? [];
  if (base === "inspections.summary") {
    if (sets.length === 0) return missing;
    const rows = sets.flatMap((s) => s.areas.map((a) => [s.setKey, or(a.area), String(a.count)]));
    return { text: l.tplInspStats(sets.reduce((n, s) => n + s.rows.length, 0)), table: { head: [...l.tplInspSummaryHead], rows }, evidence };
  }
  const set = (setKey ? sets.find((s) => s.setKey === setKey) : undefined) ?? (setKey ? undefined : sets[0]);
  if (!set) return missing;
  const others = sets.filter((s) => s !== set).map((s) => s.setKey);
  let stats = l.tplInspStats(set.rows.length);
  if (!setKey && others.length > 0) stats += ` ${l.tplInspMultiSet(set.setKey, others.join(", "))}`;
  if (base === "inspections.byType") {
    if (!set.byType) return missing;
    return { text: stats, table: { head: [set.byType.label, l.tplInspByTypeHead[1]], rows: set.byType.rows.map(([v, n]) => [v, String(n)]) }, evidence };
  }
  return { text: stats, table: { head: [...set.head], rows: set.rows.map((r) => [...r]) }, evidence };
}

function surveyFill(base: string, ctx: FillContext): Fill {
  const zones = ctx.data.exteriorSurvey ?? [];
  const l = ctx.labels;
  if (zones.length === 0) return { text: l.tplInputMissing };
  if (base === "exteriorSurvey.damageTable") {
    const table = buildDamageTable(zones);
    return { text: table.title, table: { head: table.head, rows: table.rows }, evidence: zones.map((z) => `zone:${z.zone}`) };
  }
  if (base === "exteriorSurvey.netMaps") {
    const maps = buildNetMaps(zones);
    return {
      text: String(maps.length),
      table: { head: [l.tplNetMapCaption], rows: maps.map((m) => [m.caption]) },
      netMaps: maps,
      evidence: maps.flatMap((m) => (m.drawingRef ? [`drawing:${m.drawingRef}`] : [])),
    };
  }
  const album = buildSurveyAlbum(zones, { photo: l.tplAlbumPhoto, stats: l.tplAlbumStats }, ctx.data.project?.name);
  return { text: album.text, table: { head: album.head, rows: album.rows }, photos: album.photos, evidence: album.evidence, ...(album.anchorText ? { anchorText: album.anchorText } : {}) };
}

function autoFill(section: TemplateSection, ctx: FillContext): Fill {
  const { base, setKey } = splitBinding(section.binding);
  const { data, labels: l, period } = ctx;
  if (base.startsWith("inspections.")) return inspectionFill(base, setKey, ctx);
  if (base.startsWith("exteriorSurvey.")) return surveyFill(base, ctx);
  const issues = data.issues;
  const rfis = data.rfis;
  const issueStats = () => l.statsIssues(issues?.newCount ?? 0, issues?.closedCount ?? 0, issues?.openCount ?? 0);
  const rfiStats = () => l.statsRfis(rfis?.newCount ?? 0, rfis?.answeredCount ?? 0, rfis?.openCount ?? 0);
  switch (base) {
    case "period":
      return { text: period.start && period.end ? `${period.start} ~ ${period.end}` : DASH };
    case "project.name":
    case "project.site":
    case "project.client":
    case "project.code":
      return { text: or(data.project?.[base.slice("project.".length) as "name" | "site" | "client" | "code"]) };
    case "sheets.register": {
      const s = data.sheets;
      return { text: l.statsSheets(s?.count ?? 0), table: { head: [...l.pdfSheetsHead], rows: (s?.list ?? []).map((r) => [or(r.code), r.name, or(r.scale), or(r.set)]) }, evidence: s?.evidence ?? [] };
    }
    case "dailyLogs.summary": {
      const d = data.dailyLogs;
      return {
        text: l.statsDailyLogs(d?.count ?? 0, d?.workforceTotal ?? 0),
        table: { head: [...l.pdfDlHead], rows: (d?.days ?? []).map((r) => [r.date, or(r.weather), String(r.workforce), or(r.workToday)]) },
        evidence: d?.evidence ?? [],
      };
    }
    case "issues.summary":
      return { text: issueStats(), evidence: issues?.evidence ?? [] };
    case "issues.all":
      return {
        text: issueStats(),
        table: { head: [...l.pdfIssuesAllHead], rows: (issues?.all ?? []).map((i) => [`#${i.number}`, i.title, l.codeStatus(i.status), l.codePriority(i.priority ?? ""), or(i.due)]) },
        evidence: issues?.evidence ?? [],
      };
    case "rfis.summary":
      return { text: rfiStats(), evidence: rfis?.evidence ?? [] };
    case "rfis.all":
      return {
        text: rfiStats(),
        table: { head: [...l.pdfRfisAllHead], rows: (rfis?.all ?? []).map((r) => [`#${r.number}`, r.subject, l.codeStatus(r.status), or(r.due)]) },
        evidence: rfis?.evidence ?? [],
      };
    case "meetings.summary": {
      const m = data.meetings;
      return {
        text: l.statsMeetings(m?.count ?? 0, m?.decisions.length ?? 0),
        table: { head: [...l.pdfMtHead], rows: (m?.list ?? []).map((r) => [r.held_at.slice(0, 10), r.title]) },
        evidence: m?.evidence ?? [],
      };
    }
    case "decisions.ledger": {
      const d = data.decisionsLedger;
      return { text: l.statsDecisions(d?.count ?? 0), table: { head: [...l.pdfDcLedgerHead], rows: (d?.list ?? []).map((r) => [r.decided, r.title]) }, evidence: d?.evidence ?? [] };
    }
    case "submittals.summary": {
      const s = data.submittals;
      return {
        text: l.statsSubmittals(s?.count ?? 0),
        table: { head: [...l.pdfSbHead], rows: (s?.list ?? []).map((r) => [String(r.number), r.title, or(r.type), l.codeStatus(r.status), or(r.due)]) },
        evidence: s?.evidence ?? [],
      };
    }
    case "markups.summary": {
      const m = data.markups;
      return { text: l.statsMarkups(m?.count ?? 0), table: { head: [...l.pdfMkHead], rows: (m?.bySheet ?? []).map((r) => [or(r.code), r.name, String(r.count), String(r.reviewed)]) }, evidence: m?.evidence ?? [] };
    }
    default:
      return inputOr(ctx, section.title, l.tplInputMissing);
  }
}

function calcFill(section: TemplateSection, ctx: FillContext): Fill {
  const table = ctx.calcTables[section.title];
  if (!table) return { text: ctx.labels.tplInputMissing };
  const kept = table.rows.length;
  const text = table.totalRows > kept ? `${table.fileName} (전체 ${table.totalRows}행 중 ${kept}행 수록)` : table.fileName;
  return { text, table: { head: [...table.head], rows: table.rows.map((r) => [...r]) }, evidence: [`file:${table.fileName}`] };
}

function fillOne(section: TemplateSection, ctx: FillContext): Fill {
  switch (section.kind) {
    case "fixed":
      return { text: section.fixedText ?? "" };
    case "input":
      return inputOr(ctx, section.title, ctx.labels.tplInputMissing);
    case "calc":
      return calcFill(section, ctx);
    case "auto":
      return autoFill(section, ctx);
    default: {
      const album = section.kind === "repeat" && section.repeatOf !== "rows" ? ctx.albums[section.title] : undefined;
      if (album)
        return { text: ctx.labels.tplAlbumStats(album.rows.length), table: { head: [...album.head], rows: album.rows }, photos: album.photos, evidence: album.evidence };
      return inputOr(ctx, section.title, "");
    }
  }
}

export function sectionOrigin(section: Pick<FilledSection, "kind" | "text" | "table">, missing: string): SectionOrigin {
  const blank = section.text.trim() === "";
  if (section.kind === "fixed") return blank ? "empty" : "fixed";
  const rows = section.table?.rows.length ?? 0;
  if ((blank || section.text === missing || section.text === DASH) && rows === 0) return "empty";
  switch (section.kind) {
    case "input":
      return "input";
    case "calc":
      return rows > 0 ? "calc" : "empty";
    case "auto":
      return "auto";
    default:
      return "ai";
  }
}

export type SectionState = "fixed" | "confirmed" | "draft" | "empty";

export function sectionState(section: Pick<FilledSection, "kind" | "text" | "table" | "confirmed">): SectionState {
  if (section.kind === "fixed") return "fixed";
  if (section.confirmed === true) return "confirmed";
  return (typeof section.text === "string" && section.text.trim() !== "") || (section.table?.rows.length ?? 0) > 0 ? "draft" : "empty";
}

export const SECTION_GLYPHS: Readonly<Record<SectionState, string>> = { confirmed: "✓", draft: "●", fixed: "▪", empty: "○" };

/** Sections that still keep a template report from being published. */
export const unconfirmedCount = (filled: readonly FilledSection[]): number =>
  filled.filter((s) => {
    const state = sectionState(s);
    return state === "draft" || state === "empty";
  }).length;

export function fillTemplateSections(sections: readonly TemplateSection[], ctx: FillContext): FilledSection[] {
  const ordered = [...sections].sort((a, b) => a.order - b.order);
  const filled: FilledSection[] = [];
  for (const section of ordered) {
    if (section.kind === "conditional" && !conditionHolds(section.condition, ctx.data, ctx.period.end)) continue;
    const fill = fillOne(section, ctx);
    const out: FilledSection = {
      title: section.title,
      kind: section.kind,
      text: fill.text,
      ...(fill.table ? { table: fill.table } : {}),
      ...(fill.photos ? { photos: fill.photos } : {}),
      ...(fill.netMaps ? { netMaps: fill.netMaps } : {}),
      ...(fill.anchorText ? { anchorText: fill.anchorText } : {}),
      evidence: fill.evidence ?? [],
      ...(section.prompt ? { prompt: section.prompt } : {}),
      ...(section.excerpt ? { excerpt: section.excerpt } : {}),
      origin: "empty",
    };
    out.origin = sectionOrigin(out, ctx.labels.tplInputMissing);
    filled.push(out);
  }
  return filled;
}
