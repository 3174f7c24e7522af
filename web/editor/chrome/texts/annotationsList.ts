import { defineNamespace } from "../../../text/nested/define";

// The annotations list panel of the toolbar.
export const annotationsList = defineNamespace(
  { title: "주석 목록", tooltip: "주석 목록" },
  { title: "Annotations", tooltip: "Annotations" },
);
