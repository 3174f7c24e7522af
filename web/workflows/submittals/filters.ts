// The submittals tab's filters and sort.
import { compareRecords, matchesBall, matchesSearch, sortRecords, type RecordSortKey } from "../records/filters";
import type { ColumnSort } from "../records/RecordTabParts";
import { formatLocalDate, normalizeSubmittalStatus, submittalStatusRank } from "../status";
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
  return (
    matchesSearch(`${item.title} ${item.spec_section ?? ""}`, f.search) &&
    (f.status === "all" || item.status === f.status) &&
    (f.type === "all" || item.submittal_type === f.type) &&
    matchesBall(item.ball_in_court, f.ball, meId) &&
    (!f.overdue || isSubmittalOverdue(item, today))
  );
}

export type SubmittalSortKey = RecordSortKey;
export type SubmittalSort = ColumnSort<SubmittalSortKey>;

const compareKey = (a: Submittal, b: Submittal, key: SubmittalSortKey) => compareRecords(a, b, key, submittalStatusRank);

export function filterSubmittals(
  items: readonly Submittal[],
  f: SubmittalFilter,
  sort: SubmittalSort,
  meId: string,
  today = formatLocalDate(),
): Submittal[] {
  return sortRecords(items.filter((item) => matches(item, f, meId, today)), sort, compareKey);
}
