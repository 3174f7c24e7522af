import { defineNamespace } from "./define";

// Texts of punch-list issues (검측); the panel, tab and register add their keys here.
export const issues = defineNamespace(
  {
    status: { open: "검측요청", inProgress: "시정조치", ready: "재검측요청", closed: "완료" },
    priority: { low: "낮음", normal: "보통", high: "높음", urgent: "긴급" },
    severity: { critical: "치명적", major: "중요", minor: "경미", observation: "관찰" },
    transition: {
      toInProgress: "시정조치 시작",
      toReady: "재검측요청",
      toClosed: "완료 처리",
      reject: "반려",
      reopen: "재오픈",
      recheckFail: "재검측 불합격",
    },
    recheckBadge: (n: number) => `재검측 ${n}회차`,
    detail: {
      illegalTransition: (from: string, to: string) => `「${from}」에서 「${to}」로 바로 바꿀 수 없습니다.`,
      illegalHintToClosed: "재검측요청 상태에서만 완료 처리할 수 있습니다.",
      transitionDenied:
        "이 상태로 바꿀 권한이 없습니다. 작성자·담당자·검토자·편집자(또는 소유자)만 바꿀 수 있습니다.",
      conflict: "검측 상태가 이미 변경되었습니다. 새로고침 후 다시 시도하세요.",
    },
  },
  {
    status: { open: "Inspection requested", inProgress: "Correcting", ready: "Re-inspection requested", closed: "Done" },
    priority: { low: "Low", normal: "Normal", high: "High", urgent: "Urgent" },
    severity: { critical: "Critical", major: "Major", minor: "Minor", observation: "Observation" },
    transition: {
      toInProgress: "Start correction",
      toReady: "Request re-inspection",
      toClosed: "Mark done",
      reject: "Reject",
      reopen: "Reopen",
      recheckFail: "Re-inspection failed",
    },
    recheckBadge: (n: number) => `Re-inspection round ${n}`,
    detail: {
      illegalTransition: (from: string, to: string) => `"${from}" cannot change straight to "${to}".`,
      illegalHintToClosed: "An issue can be marked done only after re-inspection is requested.",
      transitionDenied:
        "You may not set this status. Only the creator, assignee, reviewers and editors (or the owner) may change it.",
      conflict: "The inspection status has already changed. Refresh and try again.",
    },
  },
);
