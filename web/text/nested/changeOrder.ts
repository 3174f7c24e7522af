import { defineNamespace } from "./define";

// Texts of change orders; the change-order screens add their keys here.
export const changeOrder = defineNamespace(
  {
    reason: { scope: "범위", budget: "예산", schedule: "일정", design: "설계", other: "기타" },
    status: { draft: "초안", open: "검토중", approved: "승인", rejected: "반려", closed: "종료", void: "취소" },
    linkType: { submittal: "제출물", markup: "마크업", issue: "검측" },
  },
  {
    reason: { scope: "Scope", budget: "Budget", schedule: "Schedule", design: "Design", other: "Other" },
    status: { draft: "Draft", open: "In review", approved: "Approved", rejected: "Rejected", closed: "Closed", void: "Void" },
    linkType: { submittal: "Submittal", markup: "Markup", issue: "Issue" },
  },
);
