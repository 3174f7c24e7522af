import { defineNamespace } from "./define";

// Texts of submittals; the submittal screens add their keys here.
export const submittal = defineNamespace(
  {
    status: {
      draft: "초안",
      open: "접수",
      inReview: "검토중",
      revise: "재제출 요청",
      approved: "승인",
      rejected: "반려",
      closed: "종결",
      void: "취소",
    },
    type: { shopDrawing: "제작도", productData: "자재승인원", sample: "견본", closeout: "준공서류", other: "기타" },
    disposition: {
      approved: "승인",
      approvedAsNoted: "조건부 승인",
      reviseResubmit: "재제출 요청",
      rejected: "반려",
      pending: "검토 대기",
    },
    detail: {
      conflict: "제출물 상태가 이미 변경되었습니다. 새로고침 후 다시 시도하세요.",
      illegalTransition: (from: string, to: string) => `「${from}」에서 「${to}」로 바로 바꿀 수 없습니다.`,
      illegalHintToClosed: "승인 또는 반려된 뒤에만 종결할 수 있습니다.",
      transitionDenied: "이 상태로 바꿀 권한이 없습니다. 프로젝트 소유자·편집자에게 요청하세요.",
    },
  },
  {
    status: {
      draft: "Draft",
      open: "Open",
      inReview: "In review",
      revise: "Revise and resubmit",
      approved: "Approved",
      rejected: "Rejected",
      closed: "Closed",
      void: "Void",
    },
    type: { shopDrawing: "Shop drawing", productData: "Product data", sample: "Sample", closeout: "Closeout", other: "Other" },
    disposition: {
      approved: "Approved",
      approvedAsNoted: "Approved as noted",
      reviseResubmit: "Revise and resubmit",
      rejected: "Rejected",
      pending: "Pending review",
    },
    detail: {
      conflict: "The submittal status has already changed. Refresh and try again.",
      illegalTransition: (from: string, to: string) => `"${from}" cannot change straight to "${to}".`,
      illegalHintToClosed: "A submittal can be closed only after it is approved or rejected.",
      transitionDenied: "You may not set this status. Ask a project owner or editor.",
    },
  },
);
