import { defineNamespace } from "../../../text/nested/define";

export const shortcuts = defineNamespace(
  {
    title: "단축키",
    groups: { tools: "도구", edit: "편집", view: "보기" },
    quickEquip: "도구 장착",
    cancelOrDeselect: "취소 / 해제",
    zoomIn: "확대",
    zoomOut: "축소",
    zoomFit: "맞춤",
  },
  {
    title: "Keyboard shortcuts",
    groups: { tools: "Tools", edit: "Edit", view: "View" },
    quickEquip: "tool hotkeys",
    cancelOrDeselect: "Cancel / deselect",
    zoomIn: "Zoom in",
    zoomOut: "Zoom out",
    zoomFit: "Fit",
  },
);
