export const REVIEW_STATUSES = [
  "none",
  "inReview",
  "approved",
  "rejected",
  "completed",
  "cancelled",
  "reviseNeeded",
] as const;
export type ReviewStatus = (typeof REVIEW_STATUSES)[number];

export interface ReviewStatusStyle {
  color: string | null;
  fillAlpha: number;
  token: string | null;
}

export const REVIEW_STATUS_STYLES: Readonly<Record<ReviewStatus, ReviewStatusStyle>> = {
  none: { color: null, fillAlpha: 0, token: null },
  inReview: { color: "#e08600", fillAlpha: 0.12, token: "--warn-500" },
  approved: { color: "#0e9f6e", fillAlpha: 0.12, token: "--a-500" },
  rejected: { color: "#e5484d", fillAlpha: 0.12, token: "--danger-500" },
  completed: { color: "#2d6bff", fillAlpha: 0.1, token: "--info-500" },
  cancelled: { color: "#9aa0a8", fillAlpha: 0.08, token: "--n-400" },
  reviseNeeded: { color: "#f97316", fillAlpha: 0.12, token: "--orange-500" },
};

/** Pickers, filters and counts list the statuses in this order. */
export const COLORED_REVIEW_STATUSES: readonly Exclude<ReviewStatus, "none">[] = REVIEW_STATUSES.filter(
  (s): s is Exclude<ReviewStatus, "none"> => s !== "none",
);

export function isReviewStatus(value: unknown): value is ReviewStatus {
  return typeof value === "string" && (REVIEW_STATUSES as readonly string[]).includes(value);
}

/** The dictionary's names of the statuses a markup can carry (`reviewStatus`). */
export type ReviewStatusNames = Readonly<Record<Exclude<ReviewStatus, "none">, string>>;

/** A status as screens name it: from the dictionary, "—" for none or an unknown value. */
export function labelOfReviewStatus(status: ReviewStatus | null | undefined, names: ReviewStatusNames): string {
  return isReviewStatus(status) && status !== "none" ? names[status] : "—";
}

export function hasReviewStatus(status: ReviewStatus | null | undefined): boolean {
  return isReviewStatus(status) && status !== "none";
}
