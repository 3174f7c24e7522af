import { describe, expect, it } from "vitest";
import { listParagraphs, locatePassage, PARAGRAPH_LIMIT, type DocParagraph } from "./locate";

const fakeDoc = (sections: string[][]) => ({
  sectionCount: sections.length,
  sectionParaTexts: (sec: number, limit?: number) => (sections[sec] ?? []).map((text) => text.slice(0, limit)),
});

describe("listParagraphs", () => {
  it("lists every section's paragraphs collapsed and cut, leaving blank ones out", () => {
    const long = "가".repeat(200);
    expect(listParagraphs(fakeDoc([["  1.  개요 ", "", long], ["끝"]]))).toEqual([
      { sec: 0, para: 0, text: "1. 개요" },
      { sec: 0, para: 2, text: "가".repeat(160) },
      { sec: 1, para: 0, text: "끝" },
    ]);
  });

  it("stops at the paragraph limit across sections", () => {
    const many = Array.from({ length: 2000 }, (_, i) => `문단 ${i}`);
    const listed = listParagraphs(fakeDoc([many, many]));
    expect(listed).toHaveLength(PARAGRAPH_LIMIT);
    expect(listed.at(-1)).toEqual({ sec: 1, para: PARAGRAPH_LIMIT - 2001, text: `문단 ${PARAGRAPH_LIMIT - 2001}` });
  });
});

describe("locatePassage", () => {
  const paragraphs: DocParagraph[] = [
    "1. 공사 개요",
    "금주에는 지하 2층 골조 공사를 마쳤고 다음 주에는 지하 1층 거푸집을 설치할 예정입니다.",
    "공정 현황: 계획 대비 95% 진행",
    "특기 사항 없음",
  ].map((text, para) => ({ sec: 0, para, text }));

  it.each([
    ["the same text", "1. 공사 개요", 0, "exact"],
    ["a passage contained in a paragraph", "지하 2층 골조 공사를", 1, "exact"],
    ["a paragraph that begins a longer passage", "공정 현황: 계획 대비 95% 진행 중이며 일부 지연", 2, "exact"],
    ["only its first 80 characters", `금주에는 지하 2층 골조 공사를 마쳤고 다음 주에는 지하 1층 거푸집을 설치할 예정입니다.${"덧붙임".repeat(30)}`, 1, "exact"],
    ["a shared beginning of 15 characters", "금주에는 지하 2층 골조 공사와 설비 배관을 함께 마쳤습니다", 1, "loose"],
    ["the label before the colon", "공정 현황: 전체 공정률 12%", 2, "label"],
    ["the label alone when little else is shared", "공정 현황:", 2, "exact"],
  ])("finds %s", (_case, passage, para, kind) => {
    expect(locatePassage(paragraphs, passage)).toEqual({ paragraph: paragraphs[para], kind });
  });

  it.each([
    ["a one-character passage", "공"],
    ["a short passage that only shares a beginning", "특기 사항 있음"],
    ["a label shorter than four characters", "비고: 없음"],
    ["an unrelated passage", "하자 보수 내역"],
  ])("finds nothing for %s", (_case, passage) => {
    expect(locatePassage(paragraphs, passage)).toBeNull();
  });
});
