import { defineNamespace } from "./define";

// The card that presents one AI measurement suggestion.
export const aiSuggestion = defineNamespace(
  {
    region: "AI 측정 제안",
    badge: "AI 제안",
    accepted: "수락됨",
    rejected: "거절됨",
    edited: "수정됨",
    confidence: "신뢰도",
    confidenceAria: (pct: number) => `AI 신뢰도 ${pct}%`,
    evidence: (points: number) => `꼭짓점 ${points}개 · 캔버스에 근거 표시됨`,
    accept: "수락",
    edit: "수정",
    reject: "거절",
    value: "측정값",
    unit: "단위",
    save: "저장",
    cancel: "취소",
  },
  {
    region: "AI measurement suggestion",
    badge: "AI suggestion",
    accepted: "Accepted",
    rejected: "Rejected",
    edited: "Edited",
    confidence: "Confidence",
    confidenceAria: (pct: number) => `AI confidence ${pct}%`,
    evidence: (points: number) => `${points} ${points === 1 ? "vertex" : "vertices"} · evidence shown on the canvas`,
    accept: "Accept",
    edit: "Edit",
    reject: "Reject",
    value: "Measured value",
    unit: "Unit",
    save: "Save",
    cancel: "Cancel",
  },
);
