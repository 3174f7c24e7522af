// Submittal dispositions and the reviewers' aggregate.
import { normalizer } from "./statuses";

export const DISPOSITIONS = ["approved", "approvedAsNoted", "reviseResubmit", "rejected"] as const;
export type Disposition = (typeof DISPOSITIONS)[number];
export type ReviewResponse = Disposition | "pending";

export const SUBMITTAL_TYPES = ["shopDrawing", "productData", "sample", "closeout", "other"] as const;
export type SubmittalType = (typeof SUBMITTAL_TYPES)[number];
export const normalizeSubmittalType = normalizer(SUBMITTAL_TYPES, "other");

const DISPOSITION_COLORS: Record<Disposition, string> = {
  approved: "#0a865d",
  approvedAsNoted: "#14b8a6",
  reviseResubmit: "#e0a700",
  rejected: "#e5484d",
};
export function dispositionColor(value: unknown): string {
  return typeof value === "string" && Object.hasOwn(DISPOSITION_COLORS, value)
    ? DISPOSITION_COLORS[value as Disposition]
    : "#94a3b8";
}

export interface ReviewerRow {
  readonly reviewer?: string | null;
  readonly response: string;
}

const memberReviews = (rows: readonly ReviewerRow[]) => rows.filter((row) => row.reviewer);

// The strictest response wins once every member reviewer has answered.
const STRICTEST_FIRST: readonly Disposition[] = ["rejected", "reviseResubmit", "approvedAsNoted", "approved"];

export function suggestedDisposition(rows: readonly ReviewerRow[]): Disposition | null {
  const responses = memberReviews(rows).map((row) => row.response);
  if (responses.length === 0 || responses.includes("pending")) return null;
  return STRICTEST_FIRST.find((disposition) => responses.includes(disposition)) ?? null;
}

export function reviewProgress(rows: readonly ReviewerRow[]): { done: number; total: number } {
  const members = memberReviews(rows);
  return { done: members.filter((row) => row.response !== "pending").length, total: members.length };
}
