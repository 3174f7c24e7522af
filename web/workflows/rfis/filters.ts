// The RFI tab's filters and sort, and the rule that turns an answered RFI into an issue.
import { formatLocalDate, normalizePriority, normalizeRfiStatus, priorityRank, rfiStatusRank } from "../status";
import type { ColumnSort } from "../records/RecordTabParts";
import type { Rfi } from "./types";

export interface RfiFilter {
  readonly search: string;
  readonly status: string;
  /** "all", "mine", "unassigned" or a member id. */
  readonly ball: string;
  readonly priority: string;
  readonly overdue: boolean;
}

export const NO_RFI_FILTER: RfiFilter = { search: "", status: "all", ball: "all", priority: "all", overdue: false };

export function isRfiFilterActive(filter: RfiFilter): boolean {
  return filter.search.trim() !== "" || filter.status !== "all" || filter.ball !== "all" || filter.priority !== "all" || filter.overdue;
}

export function isRfiOverdue(rfi: Pick<Rfi, "due_date" | "status">, today: string): boolean {
  const status = normalizeRfiStatus(rfi.status);
  return !!rfi.due_date && (status === "open" || status === "inReview") && rfi.due_date < today;
}

export function rfiMatches(rfi: Rfi, filter: RfiFilter, meId: string, today: string): boolean {
  const query = filter.search.trim().toLowerCase();
  if (query && !`${rfi.subject} ${rfi.question}`.toLowerCase().includes(query)) return false;
  if (filter.status !== "all" && rfi.status !== filter.status) return false;
  if (filter.ball === "mine" && rfi.ball_in_court !== meId) return false;
  if (filter.ball === "unassigned" && rfi.ball_in_court !== null) return false;
  if (!["all", "mine", "unassigned"].includes(filter.ball) && rfi.ball_in_court !== filter.ball) return false;
  if (filter.priority !== "all" && normalizePriority(rfi.priority) !== filter.priority) return false;
  if (filter.overdue && !isRfiOverdue(rfi, today)) return false;
  return true;
}

export type RfiSortKey = "number" | "status" | "priority" | "due" | "created";
export type RfiSort = ColumnSort<RfiSortKey>;

function compareKey(a: Rfi, b: Rfi, key: RfiSortKey): number {
  switch (key) {
    case "number":
      return a.number - b.number;
    case "status":
      return rfiStatusRank(a.status) - rfiStatusRank(b.status);
    case "priority":
      return priorityRank(normalizePriority(a.priority)) - priorityRank(normalizePriority(b.priority));
    case "due":
      return (a.due_date ?? "").localeCompare(b.due_date ?? "");
    case "created":
      return (a.created_at ?? "").localeCompare(b.created_at ?? "");
  }
}

/** Ties fall back to the number; the direction turns the whole order, ties included. */
export function sortRfis(rfis: readonly Rfi[], sort: RfiSort): Rfi[] {
  return [...rfis].sort((a, b) => sort.direction * (compareKey(a, b, sort.key) || a.number - b.number));
}

export function filterRfis(rfis: readonly Rfi[], filter: RfiFilter, sort: RfiSort, meId: string, today = formatLocalDate()): Rfi[] {
  return sortRfis(rfis.filter((rfi) => rfiMatches(rfi, filter, meId, today)), sort);
}

export interface BridgeInput {
  readonly rfi: Pick<Rfi, "id" | "project_id" | "status" | "chain_id" | "sheet_id">;
  readonly canManage: boolean;
  /** Null until the project's issues loaded. */
  readonly issues: readonly { readonly project_id: string; readonly source_rfi_id: string | null }[] | null;
}

/** Whether the conversion button is active. */
export function canBridgeRfiToIssue({ rfi, canManage, issues }: BridgeInput): boolean {
  return (
    issues !== null &&
    normalizeRfiStatus(rfi.status) === "answered" &&
    canManage &&
    !!rfi.chain_id &&
    !!rfi.sheet_id &&
    issues.every((issue) => issue.project_id === rfi.project_id) &&
    !issues.some((issue) => issue.source_rfi_id === rfi.id)
  );
}
