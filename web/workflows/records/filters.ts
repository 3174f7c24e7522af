// Filter and sort rules both record tabs use, and the register file's name and download.
import { downloadCsv } from "../../core/csv";
import { formatLocalDate } from "../status";
import type { ColumnSort } from "./RecordTabParts";
import type { RecordRow } from "./types";

/** The trimmed query, in lower case, within the text; an empty query matches all. */
export function matchesSearch(text: string, query: string): boolean {
  const needle = query.trim().toLowerCase();
  return !needle || text.toLowerCase().includes(needle);
}

/** "all", "mine" (the holder is me), "unassigned" (nobody), or that member. */
export function matchesBall(holder: string | null, ball: string, meId: string): boolean {
  if (ball === "all") return true;
  if (ball === "mine") return holder === meId;
  if (ball === "unassigned") return holder === null;
  return holder === ball;
}

export type RecordSortKey = "number" | "status" | "due" | "created";

/** The keys both families sort by: number, status rank, and due and created dates as text. */
export function compareRecords(a: RecordRow, b: RecordRow, key: RecordSortKey, statusRank: (status: string) => number): number {
  switch (key) {
    case "number":
      return a.number - b.number;
    case "status":
      return statusRank(a.status) - statusRank(b.status);
    case "due":
      return (a.due_date ?? "").localeCompare(b.due_date ?? "");
    case "created":
      return (a.created_at ?? "").localeCompare(b.created_at ?? "");
  }
}

/** Ties fall back to the number; the direction turns the whole order, ties included. */
export function sortRecords<T extends RecordRow, K extends string>(rows: readonly T[], sort: ColumnSort<K>, compare: (a: T, b: T, key: K) => number): T[] {
  return [...rows].sort((a, b) => sort.direction * (compare(a, b, sort.key) || a.number - b.number));
}

/** The prefix, the local date as YYYYMMDD and ".csv". */
export function registerFileName(prefix: string, date: Date = new Date()): string {
  return `${prefix}${formatLocalDate(date).replace(/-/g, "")}.csv`;
}

export function downloadRegister(csv: string, prefix: string): void {
  downloadCsv(csv, registerFileName(prefix));
}
