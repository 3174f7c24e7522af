import { defineNamespace } from "../../../text/nested/define";
import { englishCount, formatCount } from "../../../text/language";

const ko = (n: number) => formatCount(n, "ko");

// The document bar's page buttons and the sheet strip.
export const editorChrome = defineNamespace(
  {
    prevPage: "이전 페이지",
    nextPage: "다음 페이지",
    stripTotal: (n: number) => `마크업 ${ko(n)}개`,
    stripTotalTip: "이 도면의 총 마크업 개수 (페이지별은 각 썸네일 배지)",
    stripRemove: (name: string) => `${name} 제거`,
    stripRemoveTip: "세트에서 제거",
    stripAdd: "PDF 추가",
    stripPage: (name: string, page: number) => `${name} ${page}페이지`,
    stripBadgeTip: (n: number) => `이 페이지 마크업 ${ko(n)}개`,
  },
  {
    prevPage: "Previous page",
    nextPage: "Next page",
    stripTotal: (n: number) => englishCount(n, "markup"),
    stripTotalTip: "Markups on this drawing (per page on each thumbnail's badge)",
    stripRemove: (name: string) => `Remove ${name}`,
    stripRemoveTip: "Remove from the set",
    stripAdd: "Add PDF",
    stripPage: (name: string, page: number) => `${name} page ${page}`,
    stripBadgeTip: (n: number) => `${englishCount(n, "markup")} on this page`,
  },
);
