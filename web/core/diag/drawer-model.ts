import type { DiagEntry, DiagLevel } from "./log";

export interface DrawerFilter {
  level: DiagLevel | "all";
  tag: string | null;
  query: string;
}

export function filterEntries(entries: readonly DiagEntry[], filter: DrawerFilter): DiagEntry[] {
  const query = filter.query.trim().toLowerCase();
  return entries.filter((entry) => {
    if (filter.level !== "all" && entry.level !== filter.level) return false;
    if (filter.tag !== null && entry.tag !== filter.tag) return false;
    if (!query) return true;
    const data = entry.data === undefined ? "" : JSON.stringify(entry.data);
    return [entry.msg, entry.tag, data].some((text) => text.toLowerCase().includes(query));
  });
}

export function tagsOf(entries: readonly DiagEntry[]): string[] {
  return [...new Set(entries.map((entry) => entry.tag))].sort();
}

export function clockTime(t: number): string {
  const d = new Date(t);
  const two = (n: number) => String(n).padStart(2, "0");
  return `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}.${String(d.getMilliseconds()).padStart(3, "0")}`;
}

export function exportFileName(now: Date): string {
  return `dv-diag-${now.toISOString().replace(/[:.]/g, "-")}.json`;
}

export function badgeText(count: number): string {
  return count > 99 ? "99+" : String(count);
}
