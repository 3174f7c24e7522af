import { defineNamespace } from "../../../text/nested/define";

// The fill tool's bar.
export const dynamicFill = defineNamespace(
  {
    title: "자동 채우기",
    hint: "닫힌 영역 안쪽을 클릭하면 경계까지 자동으로 면적을 산출합니다",
    tolerance: "경계 감도",
  },
  {
    title: "Auto fill",
    hint: "Click inside a closed region to measure its area up to the boundary",
    tolerance: "Edge sensitivity",
  },
);
