import { englishCount, formatCount } from "../language";
import { defineNamespace } from "./define";

// The editor's drawing text search panel.
export const pdfSearch = defineNamespace(
  {
    title: "도면 텍스트 검색",
    tooltip: "도면 안의 글자 찾기",
    placeholder: "찾을 글자",
    searching: "텍스트 추출 중…",
    empty: "검색어를 입력하세요",
    noResults: "검색 결과가 없습니다",
    noTextLayer: "이 도면에는 텍스트 레이어가 없습니다 (스캔 도면).",
    matches: (n: number) => `${formatCount(n)}개 일치`,
    page: (n: number) => `${formatCount(n)}쪽`,
    summary: (n: number, pages: number) => `${formatCount(n)}건 · ${formatCount(pages)}개 페이지`,
  },
  {
    title: "Drawing text search",
    tooltip: "Find text in the drawing",
    placeholder: "Text to find",
    searching: "Extracting the text…",
    empty: "Type something to search for",
    noResults: "Nothing found",
    noTextLayer: "This drawing has no text layer (a scanned drawing).",
    matches: (n: number) => englishCount(n, "match", "matches"),
    page: (n: number) => `Page ${formatCount(n, "en")}`,
    summary: (n: number, pages: number) => `${englishCount(n, "match", "matches")} · ${englishCount(pages, "page")}`,
  },
);
