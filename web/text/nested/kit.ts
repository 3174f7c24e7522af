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
  },
  {
    close: "Close",
    increase: "Increase",
    decrease: "Decrease",
    collapse: (title: string) => `Collapse ${title}`,
    expand: (title: string) => `Expand ${title}`,
    closeNamed: (title: string) => `Close ${title}`,
  },
);
