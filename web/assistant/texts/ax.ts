import { defineNamespace } from "../../text/nested/define";

// The AI client's own states and the suggestion labels.
export const ax = defineNamespace(
  {
    badge: "AI",
    pending: "검토 대기",
    confidence: "신뢰도",
    evidence: "근거",
    accept: "수락",
    edit: "수정",
    reject: "거절",
    accepted: "수락됨",
    edited: "수정됨",
    rejected: "거절됨",
    processing: "AI 처리 중…",
    error: "AI 요청에 실패했습니다",
    mockMode: "데모 응답",
  },
  {
    badge: "AI",
    pending: "Awaiting review",
    confidence: "Confidence",
    evidence: "Evidence",
    accept: "Accept",
    edit: "Edit",
    reject: "Reject",
    accepted: "Accepted",
    edited: "Edited",
    rejected: "Rejected",
    processing: "AI is working…",
    error: "The AI request failed",
    mockMode: "Demo answers",
  },
);
