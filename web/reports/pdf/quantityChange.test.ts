import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { NANUM_SQUARE, pdfText } from "../../documents/testPdf";
import { buildQuantityChangePdf, type QuantityChangeInput } from "./quantityChange";


const input = (fields: Partial<QuantityChangeInput> = {}): QuantityChangeInput => ({
  rows: Array.from({ length: 40 }, (_, i) => ({
    statusLabel: "변경",
    subject: `벽체 ${i + 1}`,
    label: "외벽 마감",
    measureKindLabel: "면적",
    unit: "㎡",
    beforeQty: 10,
    afterQty: 12.5,
    deltaQty: 2.5,
    beforeAmount: 1000,
    afterAmount: 1250,
    deltaAmount: 250,
    runningAmount: 250 * (i + 1),
  })),
  summary: { addedCount: 0, removedCount: 0, changedCount: 40, beforeAmount: 40000, afterAmount: 50000, netAmount: 10000 },
  labels: {
    title: "물량 변경 보고서",
    generatedAt: "작성일",
    beforeName: "확정 2026-03-04 09:07",
    afterName: "현재 · 평면도",
    columns: ["구분", "분류 항목", "내용", "측정", "변경 전 수량", "변경 후 수량", "수량 증감", "변경 전 금액", "변경 후 금액", "금액 증감", "누계"],
    summaryTitle: "요약",
    summaryAdded: (n) => `추가 ${n}건`,
    summaryRemoved: (n) => `삭제 ${n}건`,
    summaryChanged: (n) => `변경 ${n}건`,
    summaryNet: (w) => `순증감 ${w}`,
    empty: "변경된 항목이 없습니다.",
  },
  koreanFontBytes: new Uint8Array(readFileSync(NANUM_SQUARE)),
  generatedDate: "2026-03-04",
  ...fields,
});

describe("buildQuantityChangePdf", { timeout: 60_000 }, () => {
  it("writes Korean labels that a PDF reader gets back, across pages, with the summary", async () => {
    const text = pdfText(await buildQuantityChangePdf(input()));
    for (const expected of ["물량 변경 보고서", "작성일 2026-03-04", "벽체 40", "+2.50", "₩10,000", "변경 40건", "순증감 ₩10,000"]) {
      expect(text).toContain(expected);
    }
    expect(text.split("\f").filter((page) => page.trim()).length).toBe(2);
  });

  it("still produces a report with the Helvetica fallback when the font cannot be had", async () => {
    const bytes = await buildQuantityChangePdf(input({ koreanFontBytes: new Uint8Array([1, 2, 3]), rows: [] }));
    expect(pdfText(bytes)).toContain("2026-03-04");
  });

  it("prints a zero change as 0 and a negative amount as -₩", async () => {
    const row = { ...input().rows[0]!, deltaQty: 0, deltaAmount: 0, beforeAmount: -1250, runningAmount: -1250 };
    const text = pdfText(await buildQuantityChangePdf(input({ rows: [row] })));
    expect(text).toContain("-₩1,250");
    expect(text).toMatch(/10\.00\s+12\.50\s+0\s/);
  });
});
