// The project annotations tab picks its texts by the tab's language.
import { defineNamespace } from "../../../text/nested/define";
import { englishCount, formatCount } from "../../../text/language";

export const annotationsText = defineNamespace(
  {
    title: "주석",
    total: (n: number) => `${formatCount(n, "ko")}개 주석`,
    refresh: "새로고침",
    loading: "불러오는 중…",
    failed: (message: string) => `마크업을 불러오지 못했습니다: ${message}`,
    empty: "이 프로젝트에 주석이 없습니다 — 도면 에디터에서 마크업을 그리면 여기 목록으로 모입니다.",
    unknownSheet: "알 수 없는 시트",
    groupCount: (n: number) => `${formatCount(n, "ko")}개`,
    page: (page: number) => `${page}페이지`,
    published: "게시",
    view: "도면에서 보기",
  },
  {
    title: "Annotations",
    total: (n: number) => englishCount(n, "annotation"),
    refresh: "Refresh",
    loading: "Loading…",
    failed: (message: string) => `Failed to load markups: ${message}`,
    empty: "No annotations in this project — draw markups in the drawing editor and they collect here.",
    unknownSheet: "Unknown sheet",
    groupCount: (n: number) => formatCount(n, "en"),
    page: (page: number) => `P${page}`,
    published: "Published",
    view: "View on drawing",
  },
);
