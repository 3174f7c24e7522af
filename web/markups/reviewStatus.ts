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
  label: string;
  color: string | null;
  fillAlpha: number;
  token: string | null;
}

export const REVIEW_STATUS_STYLES: Readonly<Record<ReviewStatus, ReviewStatusStyle>> = {
  none: { label: "—", color: null, fillAlpha: 0, token: null },
  inReview: { label: "검토중", color: "#e08600", fillAlpha: 0.12, token: "--warn-500" },
  approved: { label: "승인", color: "#0e9f6e", fillAlpha: 0.12, token: "--a-500" },
  rejected: { label: "반려", color: "#e5484d", fillAlpha: 0.12, token: "--danger-500" },
  completed: { label: "완료", color: "#2d6bff", fillAlpha: 0.1, token: "--info-500" },
  cancelled: { label: "취소", color: "#9aa0a8", fillAlpha: 0.08, token: "--n-400" },
  reviseNeeded: { label: "수정필요", color: "#f97316", fillAlpha: 0.12, token: "--orange-500" },
};

/** Pickers, filters and counts list the statuses in this order. */
export const COLORED_REVIEW_STATUSES: readonly Exclude<ReviewStatus, "none">[] = REVIEW_STATUSES.filter(
  (s): s is Exclude<ReviewStatus, "none"> => s !== "none",
);

export function isReviewStatus(value: unknown): value is ReviewStatus {
  return typeof value === "string" && (REVIEW_STATUSES as readonly string[]).includes(value);
}

export function labelOfReviewStatus(status: ReviewStatus | null | undefined): string {
  return REVIEW_STATUS_STYLES[isReviewStatus(status) ? status : "none"].label;
}

export function hasReviewStatus(status: ReviewStatus | null | undefined): boolean {
  return isReviewStatus(status) && status !== "none";
}
