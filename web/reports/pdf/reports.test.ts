// The period and final reports, checked by what they draw and by the files through qpdf and pdftotext.
import { readFileSync } from "node:fs";
import { PDFDocument } from "pdf-lib";
import { describe, expect, it } from "vitest";
import { NANUM_SQUARE, pdfText, qpdfProblems } from "../../documents/testPdf";
import type { FinalSnapshot, PeriodSnapshot } from "../snapshot";
import { finalReportFileName, periodReportFileName, templateReportFileName } from "./fileNames";
import { buildFinalReportPdf, type FinalReportLabels } from "./finalReport";
import { buildPeriodReportPdf, type PeriodReportPdfLabels } from "./periodReport";
import { recording } from "./recording";

const font = new Uint8Array(readFileSync(NANUM_SQUARE));

const labels: PeriodReportPdfLabels = {
  reportTitle: "주간 공정 보고서",
  period: "기간",
  status: "상태",
  generatedAt: "생성",
  summary: "요약",
  empty: "(없음)",
  dailyLogs: "작업일보",
  dlStats: (n, w) => `일보 ${n}건 · 투입 ${w}명`,
  dlHead: ["일자", "날씨", "인원", "작업 내용"],
  issues: "검측",
  isStats: (a, c, o) => `신규 ${a} · 종결 ${c} · 미결 ${o}`,
  isHead: ["번호", "제목", "우선순위", "기한"],
  rfis: "RFI",
  rfiStats: (a, b, o) => `신규 ${a} · 회신 ${b} · 미결 ${o}`,
  rfiOverdue: "기한 초과 RFI",
  rfiHead: ["번호", "제목", "기한"],
  meetings: "회의",
  mtStats: (m, d) => `회의 ${m}건 · 결정 ${d}건`,
  mtHead: ["일자", "회의"],
  decisions: "결정 사항",
  dcHead: "결정",
};

const finalLabels: FinalReportLabels = {
  docTitle: "준공 보고서",
  project: "프로젝트",
  site: "현장",
  client: "발주처",
  code: "코드",
  sheets: "도면",
  sheetsStats: (n) => `도면 ${n}매`,
  sheetsHead: ["코드", "도면명", "축척", "세트"],
  issuesAllHead: ["번호", "제목", "상태", "우선순위", "기한"],
  rfisAllHead: ["번호", "제목", "상태", "기한"],
  decisionsLedger: "결정 대장",
  dcStats: (n) => `결정 ${n}건`,
  dcLedgerHead: ["결정일", "결정"],
  chConclusion: "결론",
  statusLabel: (code) => ({ open: "열림" })[code] ?? code,
  priorityLabel: (code) => ({ urgent: "긴급" })[code] ?? code,
};

const period: PeriodSnapshot = {
  version: 1,
  generated_at: "2026-03-08T00:00:00Z",
  dailyLogs: { count: 1, workforceTotal: 12, days: [{ date: "2026-03-02", weather: null, workforce: 12, workToday: "기초 타설" }], evidence: [] },
  issues: { newCount: 2, closedCount: 1, openCount: 1, highlights: [{ number: 7, title: "기둥 피복 부족", priority: "urgent", due: null }], evidence: [] },
  rfis: { newCount: 0, answeredCount: 0, openCount: 0, overdue: [], evidence: [] },
  meetings: { count: 1, list: [{ title: "공정 회의", held_at: "2026-03-03T01:00:00Z" }], decisions: [{ title: "타설 일정 확정" }], evidence: [] },
};

const common = { projectName: "판교 현장", periodStart: "2026-03-02", periodEnd: "2026-03-08", statusLabel: "초안", koreanFontBytes: font, generatedDate: "2026-03-09" };

describe("buildPeriodReportPdf", { timeout: 60_000 }, () => {
  it("prints the heading, then each chapter's figures and only the tables that have rows", async () => {
    const { bytes, texts } = await recording(() => buildPeriodReportPdf({ ...common, title: "3월 1주", summary: "  순조로움 ", data: period, labels }));
    expect(qpdfProblems(bytes)).toBeNull();
    const drawn = texts.map((t) => t.text);
    expect(drawn).toEqual(
      expect.arrayContaining([
        "주간 공정 보고서",
        "기간 2026-03-02 ~ 2026-03-08   ·   상태 초안   ·   생성 2026-03-09",
        "순조로움",
        "일보 1건 · 투입 12명",
        "작업 내용",
        "#7",
        "urgent",
        "2026-03-03",
        "결정 사항",
        "타설 일정 확정",
      ]),
    );
    // No overdue RFI: its stats print, its table does not.
    expect(drawn).toContain("신규 0 · 회신 0 · 미결 0");
    expect(drawn).not.toContain("기한 초과 RFI");
    // The daily-log table gives the last column the room: its work text starts 70 + 60 + 50 in.
    const work = texts.find((t) => t.text === "기초 타설")!;
    expect(work.x).toBeCloseTo(44 + 180 + 4);
    expect(pdfText(bytes)).toContain("기둥 피복 부족");
  });

  it("never lets a table's header band cover the descenders of its caption", async () => {
    const data = { ...period, rfis: { ...period.rfis!, overdue: [{ number: 4, subject: "기초 배근", due: "2026-03-01" }] } };
    const { texts, rects } = await recording(() => buildPeriodReportPdf({ ...common, title: "3월", summary: null, data, labels }));
    const caption = texts.find((t) => t.text === "기한 초과 RFI")!;
    const band = rects.find((r) => r.y < caption.y && r.y > caption.y - 30)!;
    // The band stops under the caption's descenders (a fifth of the size below its baseline).
    expect(band.height).toBeGreaterThan(12);
    expect(band.y + band.height).toBeLessThanOrEqual(caption.y - caption.size * 0.2);
  });

  it("prints only the chapters the snapshot names", async () => {
    const { texts } = await recording(() => buildPeriodReportPdf({ ...common, title: "3월", summary: null, data: { ...period, sections: ["rfis"] }, labels }));
    const drawn = texts.map((t) => t.text);
    expect(drawn).toContain("RFI");
    for (const absent of ["작업일보", "검측", "회의", "요약"]) expect(drawn).not.toContain(absent);
  });
});

describe("buildFinalReportPdf", { timeout: 60_000 }, () => {
  const data: FinalSnapshot = {
    ...period,
    sections: ["sheets", "issues", "rfis", "decisions"],
    project: { name: "판교 현장", site: "성남시", client: null, code: "PG-01" },
    sheets: { count: 1, list: [{ code: null, name: "1층 평면도", scale: "1/100", set: "건축" }], evidence: [] },
    issues: { ...period.issues!, all: [{ number: 7, title: "기둥 피복 부족", status: "open", priority: "urgent", due: "2026-04-01" }] },
    rfis: { ...period.rfis!, all: [] },
    decisionsLedger: { count: 1, list: [{ title: "타설 일정 확정", decided: "2026-03-03", sourceMeeting: null, sourceHeldAt: null, sourceQuote: null }], evidence: [] },
  };

  it("cuts a seven-line title to five on the cover, the fifth ending in …, and lists the chosen chapters after it", async () => {
    const title = Array.from({ length: 7 }, (_, i) => `${i + 1}번째 줄의 아주 긴 준공 보고서 제목입니다`).join("\n");
    const { bytes, texts } = await recording(() => buildFinalReportPdf({ ...common, title, summary: "준공 완료", data, labels, finalLabels }));
    expect(qpdfProblems(bytes)).toBeNull();
    expect((await PDFDocument.load(bytes)).getPageCount()).toBe(2);
    const titleLines = texts.filter((t) => t.size === 24);
    expect(titleLines).toHaveLength(5);
    expect(titleLines[4]!.text).toMatch(/…$/);
    const drawn = texts.map((t) => t.text);
    expect(drawn).toEqual(expect.arrayContaining(["준공 보고서", "현장", "성남시", "발주처", "—", "PG-01", "2026-03-02 ~ 2026-03-08", "도면 1매", "1층 평면도", "긴급", "결정 1건", "결론", "준공 완료"]));
    // An RFI chapter without RFIs still shows its table's empty mark; unchosen chapters stay out.
    expect(drawn).toContain("(없음)");
    expect(drawn).not.toContain("작업일보");
    // Stored codes are printed as their words.
    const text = pdfText(bytes);
    for (const word of ["준공 보고서", "기둥 피복 부족", "열림", "긴급"]) expect(text).toContain(word);
    for (const code of ["open", "urgent"]) expect(text).not.toContain(code);
  });
});

it("names monthly reports like weekly ones and keeps only digits and hyphens of the dates", () => {
  expect(periodReportFileName("2026-03-01", "2026-03-31")).toBe("weekly-report_2026-03-01_2026-03-31.pdf");
  expect(finalReportFileName("2026/03/31")).toBe("final-report_20260331.pdf");
  expect(templateReportFileName("2026-03-31")).toBe("template-report_2026-03-31.pdf");
});
