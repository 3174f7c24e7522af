// The issues tab's filters, applied in a fixed order, then its sort.
import {
  formatLocalDate,
  isIssueOverdue,
  issueComparator,
  textMatches,
  type IssueSortKey,
  type SortDirection,
} from "../status";
import type { Issue } from "./types";

export interface IssueFilter {
  readonly status: string;
  readonly assignee: string;
  readonly stamp: string;
  readonly hasDue: boolean;
  readonly overdue: boolean;
  readonly query: string;
  readonly priority: string;
}

export const NO_FILTER: IssueFilter = {
  status: "all",
  assignee: "all",
  stamp: "all",
  hasDue: false,
  overdue: false,
  query: "",
  priority: "all",
};

export interface IssueSort {
  readonly key: IssueSortKey;
  readonly direction: SortDirection;
}
export const DEFAULT_SORT: IssueSort = { key: "number", direction: "asc" };
export const TAB_SORT_KEYS = ["number", "status", "priority", "due", "created"] as const satisfies readonly IssueSortKey[];

export function isFilterActive(filter: IssueFilter): boolean {
  return (
    filter.status !== "all" ||
    filter.assignee !== "all" ||
    filter.stamp !== "all" ||
    filter.hasDue ||
    filter.overdue ||
    filter.query.trim() !== "" ||
    filter.priority !== "all"
  );
}

export function issueMatches(issue: Issue, filter: IssueFilter, today: string): boolean {
  if (filter.status !== "all" && issue.status !== filter.status) return false;
  if (filter.assignee === "unassigned" ? issue.assignee !== null : filter.assignee !== "all" && issue.assignee !== filter.assignee)
    return false;
  if (filter.stamp === "none" ? issue.stamp_id !== null : filter.stamp !== "all" && issue.stamp_id !== filter.stamp) return false;
  if (filter.hasDue && !issue.due_date) return false;
  if (filter.overdue && !isIssueOverdue(issue, today)) return false;
  if (!textMatches(`#${issue.number} ${issue.title} ${issue.description ?? ""}`, filter.query)) return false;
  return filter.priority === "all" || issue.priority === filter.priority;
}

export function filterIssues(
  issues: readonly Issue[],
  filter: IssueFilter,
  sort: IssueSort = DEFAULT_SORT,
  today: string = formatLocalDate(),
): Issue[] {
  return issues.filter((issue) => issueMatches(issue, filter, today)).sort(issueComparator(sort.key, sort.direction));
}

export type FocusStep = "consume" | "clearFilters" | "highlight";

/** What to do with a focus id once the list has loaded. */
export function focusStep(issues: readonly Issue[], shown: readonly Issue[], focusId: string): FocusStep {
  if (!issues.some((issue) => issue.id === focusId)) return "consume";
  return shown.some((issue) => issue.id === focusId) ? "highlight" : "clearFilters";
}
