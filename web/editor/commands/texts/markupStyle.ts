import { defineNamespace } from "../../../text/nested/define";

export const markupStyle = defineNamespace(
  {
    title: "선택된 마크업 속성",
    strokeColor: "선 색",
    strokeWidth: (width: string) => `선두께 ${width}pt`,
    opacity: (percent: number) => `투명도 ${percent}%`,
    fillColor: "채우기 색",
    fillOpacity: (percent: number) => `채우기 투명도 ${percent}%`,
    fontFamily: "글꼴",
    fontSize: "글자 크기",
  },
  {
    title: "Selected markup",
    strokeColor: "Line colour",
    strokeWidth: (width) => `Line width ${width}pt`,
    opacity: (percent) => `Opacity ${percent}%`,
    fillColor: "Fill colour",
    fillOpacity: (percent) => `Fill opacity ${percent}%`,
    fontFamily: "Font",
    fontSize: "Font size",
  },
);
