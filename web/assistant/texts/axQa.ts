import { defineNamespace } from "../../text/nested/define";

// The log of answers to questions typed in the command bar.
export const axQa = defineNamespace(
  {
    title: "도면 질문",
    placeholder: "도면에 대해 물어보세요…  예) 이 층의 기둥은 몇 개야?",
    ask: "질문하기",
    reading: "도면을 읽는 중…",
    needPdf: "PDF 도면을 열어야 질문할 수 있습니다",
    showOnCanvas: "도면에서 위치 보기",
    answerPinned: "답변 위치를 도면에 표시했습니다",
    recent: "최근 질문",
    confidence: "신뢰도",
    error: "답변을 받지 못했습니다. 잠시 후 다시 시도해 주세요.",
    clear: "기록 지우기",
  },
  {
    title: "Drawing questions",
    placeholder: "Ask about the drawing…  e.g. how many columns are on this floor?",
    ask: "Ask",
    reading: "Reading the drawing…",
    needPdf: "Open a PDF drawing to ask about it",
    showOnCanvas: "Show on the drawing",
    answerPinned: "The answer's locations are shown on the drawing",
    recent: "Recent questions",
    confidence: "Confidence",
    error: "No answer came back. Please try again in a moment.",
    clear: "Clear the log",
  },
);
