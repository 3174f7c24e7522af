// The submittals tab's filters and sort, and the register export.
import { csvText, downloadCsv } from "../../core/csv";
import { dictionaryFor } from "../../text/dictionary";
import { formatLocalDate, normalizeSubmittalStatus, registerDate, submittalStatusRank } from "../status";
import type { ColumnSort } from "../records/RecordTabParts";
import type { Submittal } from "./types";

export interface SubmittalFilter {
  readonly search: string;
  readonly status: string;
  readonly type: string;
  readonly ball: string;
  readonly overdue: boolean;
}

export const NO_SUBMITTAL_FILTER: SubmittalFilter = { search: "", status: "all", type: "all", ball: "all", overdue: false };

export function isSubmittalFilterActive(f: SubmittalFilter): boolean {
  return f.search.trim() !== "" || f.status !== "all" || f.type !== "all" || f.ball !== "all" || f.overdue;
}

export function isSubmittalOverdue(item: Pick<Submittal, "due_date" | "status">, today: string): boolean {
  const status = normalizeSubmittalStatus(item.status);
  return !!item.due_date && !["closed", "void", "approved"].includes(status) && item.due_date < today;
}

function matches(item: Submittal, f: SubmittalFilter, meId: string, today: string): boolean {
  const query = f.search.trim().toLowerCase();
  if (query && !`${item.title} ${item.spec_section ?? ""}`.toLowerCase().includes(query)) return false;
  if (f.status !== "all" && item.status !== f.status) return false;
  if (f.type !== "all" && item.submittal_type !== f.type) return false;
  if (f.ball === "mine" && item.ball_in_court !== meId) return false;
  if (f.ball === "unassigned" && item.ball_in_court !== null) return false;
  if (!["all", "mine", "unassigned"].includes(f.ball) && item.ball_in_court !== f.ball) return false;
  return !f.overdue || isSubmittalOverdue(item, today);
}

export type SubmittalSortKey = "number" | "status" | "due" | "created";
export type SubmittalSort = ColumnSort<SubmittalSortKey>;

function compareKey(a: Submittal, b: Submittal, key: SubmittalSortKey): number {
  if (key === "number") return a.number - b.number;
  if (key === "status") return submittalStatusRank(a.status) - submittalStatusRank(b.status);
  if (key === "due") return (a.due_date ?? "").localeCompare(b.due_date ?? "");
  return (a.created_at ?? "").localeCompare(b.created_at ?? "");
}

export function filterSubmittals(
  items: readonly Submittal[],
  f: SubmittalFilter,
  sort: SubmittalSort,
  meId: string,
  today = formatLocalDate(),
): Submittal[] {
  return items
    .filter((item) => matches(item, f, meId, today))
    .sort((a, b) => sort.direction * (compareKey(a, b, sort.key) || a.number - b.number));
}

const COLUMNS = ["number", "title", "type", "status", "ball", "spec"] as const;

export function buildSubmittalRegisterCsv(items: readonly Submittal[], lang: unknown, nameOf: (userId: string) => string): string {
  const text = dictionaryFor(lang).submittal;
  const typeLabel = (type: string) => (Object.hasOwn(text.type, type) ? text.type[type as keyof typeof text.type] : text.type.other);
  const header = [
    ...COLUMNS.map((c) => text.columns[c]),
    text.rev(0).replace(/0$/u, ""),
    text.columns.finalDisposition,
    text.columns.due,
    text.columns.created,
  ];
  const rows = items.map((item) => [
    String(item.number),
    item.title,
    typeLabel(item.submittal_type),
    text.status[normalizeSubmittalStatus(item.status)],
    item.ball_in_court ? nameOf(item.ball_in_court) : text.unassigned,
    item.spec_section || text.none,
    String(item.revision),
    item.final_disposition ? text.disposition[item.final_disposition] : "",
    registerDate(item.due_date),
    registerDate(item.created_at),
  ]);
  return csvText([header, ...rows]);
}

export function submittalRegisterFileName(date: Date = new Date()): string {
  return `SUBMITTAL_${formatLocalDate(date).replace(/-/g, "")}.csv`;
}

export function downloadSubmittalRegister(items: readonly Submittal[], lang: unknown, nameOf: (userId: string) => string): void {
  downloadCsv(buildSubmittalRegisterCsv(items, lang, nameOf), submittalRegisterFileName());
}
