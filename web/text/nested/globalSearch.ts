import { formatCount } from "../language";
import { defineNamespace } from "./define";

// Texts of the search over a project's issues, RFIs and submittals.
export const globalSearch = defineNamespace(
  {
    title: "통합 검색",
    placeholder: "번호·제목·내용 검색",
    open: "통합 검색",
    close: "검색 닫기",
    kind: { all: "전체", issue: "검측", rfi: "RFI", submittal: "제출물" },
    priority: { label: "우선순위", all: "전체", urgent: "긴급", high: "높음", normal: "보통", low: "낮음" },
    empty: "검색 결과가 없습니다.",
    prompt: "검색어를 입력하세요.",
    resultCount: (total: number, n: number) => `${formatCount(total)}건 중 ${formatCount(n)}건`,
  },
  {
    title: "Search all records",
    placeholder: "Search number, title, text",
    open: "Search all",
    close: "Close search",
    kind: { all: "All", issue: "Inspection", rfi: "RFI", submittal: "Submittal" },
    priority: { label: "Priority", all: "All", urgent: "Urgent", high: "High", normal: "Normal", low: "Low" },
    empty: "No results.",
    prompt: "Type something to search.",
    resultCount: (total: number, n: number) => `${formatCount(n, "en")} of ${formatCount(total, "en")}`,
  },
);
