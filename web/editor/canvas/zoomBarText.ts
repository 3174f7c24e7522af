import { defineNamespace } from "../../text/nested/define";

// The zoom buttons at the canvas corner.
export const zoomBar = defineNamespace(
  { zoomOut: "축소", zoomIn: "확대", fit: "맞춤", fitToView: "화면에 맞춤", reset: "화면 초기화" },
  { zoomOut: "Zoom out", zoomIn: "Zoom in", fit: "Fit", fitToView: "Fit to view", reset: "Reset view" },
);
