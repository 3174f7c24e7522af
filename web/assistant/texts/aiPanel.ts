import { defineNamespace } from "../../text/nested/define";

// The editor's AI panel and its four tabs.
export const aiPanel = defineNamespace(
  {
    title: "AI 도우미",
    tab: { estimate: "적산", review: "검토", qa: "질문", calc: "계산" },
    qaEmpty: "아직 질문한 내용이 없습니다. 도면에 대해 물어보세요.",
  },
  {
    title: "AI assistant",
    tab: { estimate: "Estimate", review: "Review", qa: "Questions", calc: "Calculations" },
    qaEmpty: "No questions yet. Ask something about the drawing.",
  },
);
