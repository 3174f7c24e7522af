import { defineNamespace } from "../../text/nested/define";

// Statuses and labels of the editor's pins, focus flows and AI results.
export const integrations = defineNamespace(
  {
    pinHint: "도면에서 공유할 위치를 클릭하세요 · Esc 로 취소",
    promoteNoPin: "핀 위치를 계산할 수 없어 승격하지 못했습니다",
    promotedIssue: (number: string) => `사안 #${number} 생성됨 (AI 검토에서 승격 · 핀 배치)`,
    promotedRfi: (number: string) => `RFI #${number} 생성됨 (AI 검토에서 승격)`,
    promoteFailed: (message: string) => `승격에 실패했습니다: ${message}`,
    engineerNeeded: "구조기술사 검토 필요",
    engineerUnknown: "구조기술사 검토 미확인",
    markupListReview: " (검토)",
    takeoffDiffPanel: "물량차이",
    materialPanel: "자재 핀",
  },
  {
    pinHint: "Click the spot on the drawing to share · Esc to cancel",
    promoteNoPin: "Could not work out a pin position, so nothing was promoted",
    promotedIssue: (number: string) => `Issue #${number} created (promoted from AI review · pinned)`,
    promotedRfi: (number: string) => `RFI #${number} created (promoted from AI review)`,
    promoteFailed: (message: string) => `Promotion failed: ${message}`,
    engineerNeeded: "Structural engineer review needed",
    engineerUnknown: "Structural engineer review unconfirmed",
    markupListReview: " (review)",
    takeoffDiffPanel: "Takeoff difference",
    materialPanel: "Material pin",
  },
);
