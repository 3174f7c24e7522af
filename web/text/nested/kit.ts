import { defineNamespace } from "./define";

// Accessible names of the primitive kit's own controls.
export const kit = defineNamespace(
  {
    close: "닫기",
    increase: "증가",
    decrease: "감소",
    collapse: (title: string) => `${title} 접기`,
    expand: (title: string) => `${title} 펼치기`,
    closeNamed: (title: string) => `${title} 닫기`,
    chooseFile: "파일 선택",
    noFile: "선택한 파일 없음",
    colours: { gray: "회색", violet: "보라", blue: "파랑", teal: "청록", green: "초록", amber: "주황", red: "빨강", pink: "분홍", brown: "갈색" },
  },
  {
    close: "Close",
    increase: "Increase",
    decrease: "Decrease",
    collapse: (title: string) => `Collapse ${title}`,
    expand: (title: string) => `Expand ${title}`,
    closeNamed: (title: string) => `Close ${title}`,
    chooseFile: "Choose file",
    noFile: "No file chosen",
    colours: { gray: "Grey", violet: "Violet", blue: "Blue", teal: "Teal", green: "Green", amber: "Amber", red: "Red", pink: "Pink", brown: "Brown" },
  },
);
