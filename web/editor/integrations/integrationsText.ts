import { defineNamespace } from "../../text/nested/define";

// Statuses and labels of the editor's pins, focus flows and AI results.
export const integrations = defineNamespace(
  {
    pinHint: "도면에서 공유할 위치를 클릭하세요 · Esc 로 취소",
    markupListReview: " (검토)",
    takeoffDiffPanel: "물량차이",
  },
  {
    pinHint: "Click the spot on the drawing to share · Esc to cancel",
    markupListReview: " (review)",
    takeoffDiffPanel: "Takeoff difference",
  },
);
