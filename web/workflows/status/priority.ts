// Priorities, severities and stamp codes of workflow records.
import { normalizer } from "./statuses";

export const PRIORITIES = ["low", "normal", "high", "urgent"] as const;
export type Priority = (typeof PRIORITIES)[number];
/** The order of filter chips; forms list `PRIORITIES`. */
export const PRIORITY_FILTERS = ["all", "urgent", "high", "normal", "low"] as const;

export const normalizePriority = normalizer(PRIORITIES, "normal");

const PRIORITY_COLORS: Record<Priority, string> = {
  low: "#94a3b8",
  normal: "#3b82f6",
  high: "#f97316",
  urgent: "#dc2626",
};
export function priorityColor(value: unknown): string {
  return PRIORITY_COLORS[normalizePriority(value)];
}
/** RFI screens rank an unknown value as "normal". */
export function priorityRank(value: unknown): number {
  return PRIORITIES.indexOf(normalizePriority(value));
}
/** The issue list sorts an unknown value after every known one. */
export function issuePriorityRank(value: unknown): number {
  const rank = (PRIORITIES as readonly unknown[]).indexOf(value);
  return rank < 0 ? 99 : rank;
}

export const SEVERITIES = ["observation", "minor", "major", "critical"] as const;
export type Severity = (typeof SEVERITIES)[number];
/** Rank 0 to 3, or null for a missing or unknown severity (shown as "—"). */
export function severityRank(value: unknown): number | null {
  const rank = (SEVERITIES as readonly unknown[]).indexOf(value);
  return rank < 0 ? null : rank;
}

export const STAMP_CODE_INPUT_MAX = 6;
export const DEFAULT_STAMP_COLOR = "#3b82f6";

export function normalizeStampCode(text: string): string {
  return Array.from(text.replace(/\s+/gu, "").toUpperCase()).slice(0, 3).join("");
}
export function isValidStampCode(text: string): boolean {
  const length = Array.from(text.trim()).length;
  return length > 0 && length <= 3;
}

/** A pin shows its stamp's code when it has one, else the issue number. */
export function issuePinLabel(pin: { readonly number: number; readonly stampCode?: string | null }): string {
  return pin.stampCode ? pin.stampCode : String(pin.number);
}
