import { defineNamespace } from "./define";

// Texts of RFIs; the RFI screens add their keys here.
export const rfi = defineNamespace(
  {
    status: { draft: "초안", open: "접수", inReview: "검토중", answered: "회신완료", closed: "종결", void: "취소" },
    priority: { low: "낮음", normal: "일반", high: "높음", urgent: "긴급" },
    detail: {
      conflict: "RFI 상태가 이미 변경되었습니다. 새로고침 후 다시 시도하세요.",
      illegalTransition: (from: string, to: string) => `「${from}」에서 「${to}」로 바로 바꿀 수 없습니다.`,
      illegalHintToClosed: "회신이 등록된 뒤에만 종결할 수 있습니다.",
      transitionDenied: "이 상태로 바꿀 권한이 없습니다. 프로젝트 소유자·편집자에게 요청하세요.",
      answerNotAllowed: (status: string) =>
        `이 RFI 는 이미 「${status}」 상태라 회신할 수 없습니다. 다른 사람이 먼저 처리했을 수 있습니다 — 새로고침 후 다시 확인하세요.`,
    },
  },
  {
    status: { draft: "Draft", open: "Open", inReview: "In review", answered: "Answered", closed: "Closed", void: "Void" },
    priority: { low: "Low", normal: "Normal", high: "High", urgent: "Urgent" },
    detail: {
      conflict: "The RFI status has already changed. Refresh and try again.",
      illegalTransition: (from: string, to: string) => `"${from}" cannot change straight to "${to}".`,
      illegalHintToClosed: "An RFI can be closed only after it is answered.",
      transitionDenied: "You may not set this status. Ask a project owner or editor.",
      answerNotAllowed: (status: string) =>
        `This RFI is already "${status}" and cannot be answered. Someone may have handled it first — refresh and check again.`,
    },
  },
);
