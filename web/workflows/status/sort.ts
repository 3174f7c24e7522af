// Sorting of the issue list by one column.
import { issuePriorityRank, severityRank } from "./priority";
import { issueStatusRank } from "./statuses";

export type IssueSortKey = "number" | "status" | "priority" | "severity" | "due" | "created";
export type SortDirection = "asc" | "desc";

export interface SortableIssue {
  readonly number: number;
  readonly status: unknown;
  readonly priority?: unknown;
  readonly severity?: unknown;
  readonly due_date?: string | null;
  readonly created_at?: string | null;
}

// A missing value sorts last in both directions: the comparison says so before the
// direction is applied. `null` means the key has no order to give.
function missingLast(a: unknown, b: unknown): number | null {
  const aMissing = a === null || a === undefined || a === "";
  const bMissing = b === null || b === undefined || b === "";
  if (aMissing && bMissing) return 0;
  if (aMissing) return 1;
  if (bMissing) return -1;
  return null;
}

export function issueComparator(
  key: IssueSortKey,
  direction: SortDirection,
): (a: SortableIssue, b: SortableIssue) => number {
  const sign = direction === "desc" ? -1 : 1;
  const byNumber = (a: SortableIssue, b: SortableIssue) => sign * (a.number - b.number);
  return (a, b) => {
    let order = 0;
    switch (key) {
      case "number":
        break;
      case "status":
        order = issueStatusRank(a.status) - issueStatusRank(b.status);
        break;
      case "priority":
        order = issuePriorityRank(a.priority) - issuePriorityRank(b.priority);
        break;
      case "severity": {
        const ra = severityRank(a.severity);
        const rb = severityRank(b.severity);
        const missing = missingLast(ra, rb);
        if (missing !== null && missing !== 0) return missing;
        order = missing === 0 ? 0 : ra! - rb!;
        break;
      }
      case "due":
      case "created": {
        const field = key === "due" ? "due_date" : "created_at";
        const missing = missingLast(a[field], b[field]);
        if (missing !== null) return missing;
        order = a[field]! < b[field]! ? -1 : a[field]! > b[field]! ? 1 : 0;
        break;
      }
    }
    return order !== 0 ? sign * order : byNumber(a, b);
  };
}

/** The sort after a click on a column: the active one flips, a new one starts ascending. */
export function nextIssueSort(
  current: { key: IssueSortKey; direction: SortDirection },
  clicked: IssueSortKey,
): { key: IssueSortKey; direction: SortDirection } {
  if (current.key !== clicked) return { key: clicked, direction: "asc" };
  return { key: clicked, direction: current.direction === "asc" ? "desc" : "asc" };
}
