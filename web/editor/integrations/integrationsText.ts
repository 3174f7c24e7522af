import { defineNamespace } from "../../text/nested/define";

// Statuses and labels of the editor's pins, focus flows and AI results.
export const integrations = defineNamespace(
  {
    markupListReview: " (검토)",
    takeoffDiffPanel: "물량차이",
  },
  {
    markupListReview: " (review)",
    takeoffDiffPanel: "Takeoff difference",
  },
);
