import { defineNamespace } from "./define";

// A markup's review status as lists, pickers and sheet cards name it.
export const reviewStatus = defineNamespace(
  { inReview: "검토중", approved: "승인", rejected: "반려", completed: "완료", cancelled: "취소", reviseNeeded: "수정필요" },
  { inReview: "In review", approved: "Approved", rejected: "Rejected", completed: "Completed", cancelled: "Cancelled", reviseNeeded: "Revision needed" },
);
