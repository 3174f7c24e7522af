// What the reports tab decides without the backend: the report kinds, their default periods and
// titles, the names of downloads while a report is a draft, and the survey's one-time intent.
import { formatLocalDate } from "../../core/local-date";
import type { ReportLabels } from "../sections/fill";
import type { FilledSection } from "../sections/types";
import { unconfirmedCount } from "../sections/fill";
import type { ProjectReport, ReportStatus, ReportType } from "../service";

export const REPORT_KINDS: readonly ReportType[] = ["weekly", "monthly", "final", "template"];

export function reportKind(type: unknown): ReportType {
  if ((REPORT_KINDS as readonly unknown[]).includes(type)) return type as ReportType;
  console.warn("[reportsApi] 등록되지 않은 보고서 종류", type);
  return "weekly";
}

export function kindLabel(type: ReportType, l: ReportLabels): string {
  return { weekly: l.typeWeekly, monthly: l.typeMonthly, final: l.typeFinal, template: l.typeTemplate }[type];
}

export function statusLabel(status: ReportStatus, l: ReportLabels): string {
  return { draft: l.statusDraft, in_review: l.statusInReview, published: l.statusPublished }[status];
}

const addDays = (date: Date, days: number): Date => new Date(date.getFullYear(), date.getMonth(), date.getDate() + days);

/** Weekly: the last seven days up to today; monthly: the whole previous month. */
export function defaultPeriod(type: "weekly" | "monthly", now: Date = new Date()): { start: string; end: string } {
  if (type === "weekly") return { start: formatLocalDate(addDays(now, -6)), end: formatLocalDate(now) };
  return { start: formatLocalDate(new Date(now.getFullYear(), now.getMonth() - 1, 1)), end: formatLocalDate(new Date(now.getFullYear(), now.getMonth(), 0)) };
}

export function defaultPeriodTitle(type: "weekly" | "monthly", start: string, end: string, l: ReportLabels): string {
  return type === "weekly" ? l.defaultTitle(start, end) : l.defaultTitleMonthly(start.slice(0, 7));
}

/** "[초안]" before the extension of every file a report not yet published hands out. */
export function draftFileName(name: string, published: boolean): string {
  if (published) return name;
  const dot = name.lastIndexOf(".");
  return dot > 0 ? `${name.slice(0, dot)}[초안]${name.slice(dot)}` : `${name}[초안]`;
}

/** Why a report cannot be published yet, or null. */
export function publishGate(report: Pick<ProjectReport, "report_type" | "data">, l: ReportLabels): string | null {
  if (report.report_type !== "template") return null;
  const filled = Array.isArray(report.data.filled) ? (report.data.filled as FilledSection[]) : [];
  const open = unconfirmedCount(filled);
  return open > 0 ? l.tplGateBlock(open) : null;
}

export const REPORT_INTENT_KEY = "nv.reportIntent";

export type ReportIntent = { projectId: string; openId: string } | { projectId: string; create: "template" };

/** Reads and removes the survey's intent for this project; another project's intent stays. */
export function consumeReportIntent(projectId: string, store: Pick<Storage, "getItem" | "removeItem"> | null = globalThis.sessionStorage ?? null): ReportIntent | null {
  if (!store) return null;
  let intent: unknown;
  try {
    intent = JSON.parse(store.getItem(REPORT_INTENT_KEY) ?? "null");
  } catch {
    store.removeItem(REPORT_INTENT_KEY);
    return null;
  }
  if (!intent || typeof intent !== "object" || (intent as { projectId?: unknown }).projectId !== projectId) return null;
  store.removeItem(REPORT_INTENT_KEY);
  const { openId, create } = intent as { openId?: unknown; create?: unknown };
  if (typeof openId === "string" && openId !== "") return { projectId, openId };
  if (create === "template") return { projectId, create: "template" };
  return null;
}
