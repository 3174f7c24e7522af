import type { Markup, MarkupStatus } from "../markup";
import { REVIEW_STATUSES, type ReviewStatus } from "../reviewStatus";
import type { TakeoffKind, TakeoffRow, TakeoffSource } from "../takeoff";
import { KOREAN_COLLATOR } from "./collate";

export type TakeoffScope = "current" | "all";

export const KIND_FILTERS = ["rect", "area", "length", "count", "dimension", "text", "ai", "symbol"] as const satisfies readonly TakeoffKind[];
export const SOURCE_FILTERS = ["user", "ai", "collab", "agent"] as const satisfies readonly TakeoffSource[];
export const STATUS_CYCLE: readonly MarkupStatus[] = ["active", "pending", "accepted", "edited", "rejected"];

const UNFILED = "f0";

/** The markups the list covers; "current" needs a page to mean anything. */
export function scopedMarkups(
  markups: readonly Markup[],
  scope: TakeoffScope,
  currentPageIndex: number | null | undefined,
  currentFileId: string | null | undefined,
): readonly Markup[] {
  if (scope !== "current" || currentPageIndex === null || currentPageIndex === undefined) return markups;
  const fileId = currentFileId ?? UNFILED;
  return markups.filter((m) => m.pageIndex === currentPageIndex && (m.fileId ?? UNFILED) === fileId);
}

export interface TakeoffFilters {
  kinds: ReadonlySet<string>;
  sources: ReadonlySet<string>;
  status: MarkupStatus | null;
  review: ReviewStatus | null;
  layer: string | null;
  visibility: "mine" | "published" | null;
  author: string | null;
  query: string;
}

export const NO_FILTERS: TakeoffFilters = {
  kinds: new Set(),
  sources: new Set(),
  status: null,
  review: null,
  layer: null,
  visibility: null,
  author: null,
  query: "",
};

export function hasFilters(f: TakeoffFilters): boolean {
  return (
    f.kinds.size > 0 ||
    f.sources.size > 0 ||
    f.status !== null ||
    f.review !== null ||
    f.layer !== null ||
    f.visibility !== null ||
    f.author !== null ||
    f.query.trim() !== ""
  );
}

/** Visibility and author filters only mean something against the backend. */
export function filterTakeoffRows(
  rows: readonly TakeoffRow[],
  f: TakeoffFilters,
  serverMode: boolean,
  currentUserId: string | null | undefined,
): TakeoffRow[] {
  const query = f.query.trim().toLowerCase();
  return rows.filter((row) => {
    if (f.kinds.size > 0 && !f.kinds.has(row.kind)) return false;
    if (f.sources.size > 0 && !f.sources.has(row.source)) return false;
    if (f.status !== null && row.status !== f.status) return false;
    if (f.review !== null && row.reviewStatus !== f.review) return false;
    if (f.layer !== null && row.layer !== f.layer) return false;
    if (serverMode && f.visibility === "mine") {
      if (row.visibility !== "private" || (row.author && row.author !== currentUserId)) return false;
    }
    if (serverMode && f.visibility === "published" && row.visibility !== "published") return false;
    if (serverMode && f.author !== null && row.author !== f.author) return false;
    if (query && !row.label.toLowerCase().includes(query) && !row.subject.toLowerCase().includes(query)) return false;
    return true;
  });
}

export type TakeoffSortKey =
  | "index"
  | "page"
  | "measure"
  | "amount"
  | "subject"
  | "layer"
  | "kind"
  | "content"
  | "unit"
  | "source"
  | "status"
  | "review";

export interface TakeoffSort {
  key: TakeoffSortKey;
  direction: 1 | -1;
}

/** A click on the sorted column flips it; another column starts ascending. */
export function nextSort(current: TakeoffSort, key: TakeoffSortKey): TakeoffSort {
  return current.key === key ? { key, direction: current.direction === 1 ? -1 : 1 } : { key, direction: 1 };
}

const TEXT_OF: Partial<Record<TakeoffSortKey, (row: TakeoffRow) => string>> = {
  subject: (r) => r.subject,
  layer: (r) => r.layer,
  kind: (r) => r.kindLabel,
  content: (r) => r.label,
  unit: (r) => r.unit,
  source: (r) => r.sourceLabel,
  status: (r) => r.statusLabel,
};

const present = (v: number | null): v is number => v !== null && Number.isFinite(v);

export function sortTakeoffRows(rows: readonly TakeoffRow[], { key, direction }: TakeoffSort): TakeoffRow[] {
  const byIndex = (a: TakeoffRow, b: TakeoffRow): number => a.index - b.index;
  const text = TEXT_OF[key];
  const primary = (a: TakeoffRow, b: TakeoffRow): number => {
    if (text) return direction * KOREAN_COLLATOR.compare(text(a), text(b));
    switch (key) {
      case "page":
        return direction * (a.pageIndex - b.pageIndex);
      case "review":
        return direction * (REVIEW_STATUSES.indexOf(a.reviewStatus) - REVIEW_STATUSES.indexOf(b.reviewStatus));
      case "measure":
      case "amount": {
        const va = key === "measure" ? a.measureValue : a.amount;
        const vb = key === "measure" ? b.measureValue : b.amount;
        // Rows without a value stay at the end whichever way the column runs.
        if (!present(va) || !present(vb)) return Number(!present(va)) - Number(!present(vb));
        return direction * (va - vb);
      }
      default:
        return direction * byIndex(a, b);
    }
  };
  return [...rows].sort((a, b) => primary(a, b) || byIndex(a, b));
}

/** A typed unit price: blank clears it, "₩1,200" reads 1200, anything else is no change. */
export function parseUnitPrice(text: string): { price: number | null } | null {
  const trimmed = text.trim();
  if (trimmed === "") return { price: null };
  const cleaned = trimmed.replace(/[₩,\s]/g, "");
  if (!/^(\d+\.?\d*|\.\d+)$/.test(cleaned)) return null;
  return { price: Number(cleaned) };
}

export function nextStatus(status: MarkupStatus): MarkupStatus {
  const at = STATUS_CYCLE.indexOf(status);
  return STATUS_CYCLE[(at + 1) % STATUS_CYCLE.length]!;
}

export function nextReviewStatus(status: ReviewStatus): ReviewStatus {
  const at = REVIEW_STATUSES.indexOf(status);
  return REVIEW_STATUSES[(at + 1) % REVIEW_STATUSES.length]!;
}

/** The check button completes a row, or clears a row that is already done. */
export function checkedReviewStatus(status: ReviewStatus): ReviewStatus {
  return status === "completed" || status === "approved" ? "none" : "completed";
}

/** An edit of a row that is part of a larger selection applies to the whole selection. */
export function editTargets(rowId: string, selectedIds: ReadonlySet<string>): string[] {
  return selectedIds.has(rowId) && selectedIds.size > 1 ? [...selectedIds] : [rowId];
}
