import { defineNamespace } from "../../../text/nested/define";

export const symbols = defineNamespace(
  {
    title: "KS 심볼",
    hint: "KS 건축 도면 기호 — 골라서 도면을 클릭해 배치",
    selected: (name: string) => `선택된 심볼: ${name}`,
    placeHint: "도면을 클릭해 심볼을 배치하세요",
    empty: "이 분류에는 심볼이 없습니다.",
  },
  {
    title: "KS symbols",
    hint: "KS building drawing symbols — pick one and click the drawing to place it",
    selected: (name) => `Symbol chosen: ${name}`,
    placeHint: "Click the drawing to place the symbol",
    empty: "No symbols in this category.",
  },
);
