// The RFI tab's filters and sort, and the rule that turns an answered RFI into an issue.
import { compareRecords, matchesBall, matchesSearch, sortRecords } from "../records/filters";
import type { ColumnSort } from "../records/RecordTabParts";
import { formatLocalDate, normalizePriority, normalizeRfiStatus, priorityRank, rfiStatusRank } from "../status";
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
  return (
    matchesSearch(`${rfi.subject} ${rfi.question}`, filter.search) &&
    (filter.status === "all" || rfi.status === filter.status) &&
    matchesBall(rfi.ball_in_court, filter.ball, meId) &&
    (filter.priority === "all" || normalizePriority(rfi.priority) === filter.priority) &&
    (!filter.overdue || isRfiOverdue(rfi, today))
  );
}

export type RfiSortKey = "number" | "status" | "priority" | "due" | "created";
export type RfiSort = ColumnSort<RfiSortKey>;

const compareKey = (a: Rfi, b: Rfi, key: RfiSortKey): number =>
  key === "priority"
    ? priorityRank(normalizePriority(a.priority)) - priorityRank(normalizePriority(b.priority))
    : compareRecords(a, b, key, rfiStatusRank);

export function sortRfis(rfis: readonly Rfi[], sort: RfiSort): Rfi[] {
  return sortRecords(rfis, sort, compareKey);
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
