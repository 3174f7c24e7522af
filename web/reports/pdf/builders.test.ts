// The form and issue-list builders, checked by what they draw (recorded at the page) and by
// the files themselves through qpdf, pdftotext and pdftoppm.
import { readFileSync } from "node:fs";
import { PDFDocument, rgb } from "pdf-lib";
import { afterEach, describe, expect, it, vi } from "vitest";
import { encryptPdf, inkIn, makePdf, NANUM_SQUARE, pdfText, qpdfProblems, renderGray } from "../../documents/testPdf";
import { subsetFontkit } from "../../documents/subsetFontkit";
import { textWidth } from "./text";
import { recording } from "./recording";
import { buildDailyLogPdf, type DailyLogPdfInput } from "./dailyLog";
import { buildIssueListPdf, type IssueListItem, type IssueListPdfLabels } from "./issueList";
import { buildProjectStatusPdf } from "./projectStatus";
import { buildSafetyInspectionPdf, type SafetyInspectionPdfInput } from "./safetyInspection";

const font = new Uint8Array(readFileSync(NANUM_SQUARE));

afterEach(() => vi.unstubAllGlobals());

const issueLabels: IssueListPdfLabels = {
  title: "검측 목록",
  generatedAt: "생성",
  total: (n) => `총 ${n}건`,
  pinPageHeading: (label) => `도면 ${label}`,
  empty: "검측 항목이 없습니다.",
  columns: { number: "#", sheet: "도면", title: "제목", status: "상태", priority: "우선순위", assignee: "담당", due: "기한", created: "생성일" },
};

const issue = (fields: Partial<IssueListItem>): IssueListItem => ({
  number: 1,
  title: "기둥 피복 부족",
  statusLabel: "열림",
  priorityLabel: "높음",
  assigneeName: "김현장",
  due: "2026-03-10",
  created: "2026-03-01",
  pinX: 100,
  pinY: 80,
  pageIndex: 0,
  chainId: "chain-a",
  sheetLabel: "A-101",
  color: "#000000",
  ...fields,
});

describe("buildIssueListPdf", { timeout: 60_000 }, () => {
  it("gives an empty list one page with the header band and the empty text", async () => {
    const { bytes, texts } = await recording(() => buildIssueListPdf({ issues: [], labels: issueLabels, koreanFontBytes: font, generatedDate: "2026-03-04" }));
    const doc = await PDFDocument.load(bytes);
    expect(doc.getPageCount()).toBe(1);
    expect(texts.map((t) => t.text)).toEqual(expect.arrayContaining(["검측 목록", "생성 2026-03-04   ·   총 0건", "제목", "검측 항목이 없습니다."]));
    expect(qpdfProblems(bytes)).toBeNull();
  });

  it("adds only sheets with listed issues, skips unreadable ones, and pins at size 7 from three digits", async () => {
    const sheet = await makePdf([{ width: 400, height: 300 }, { width: 400, height: 300 }]);
    const { bytes, texts } = await recording(() =>
      buildIssueListPdf({
        issues: [issue({ number: 1234, pageIndex: 1 }), issue({ number: 12, pageIndex: 0 })],
        sheets: [
          { chainId: "chain-a", label: "A-101", pdfBytes: sheet },
          { chainId: "chain-b", label: "B-201", pdfBytes: sheet },
          { chainId: "chain-a", label: "broken", pdfBytes: new Uint8Array([1, 2, 3]) },
          { chainId: "chain-a", label: "locked", pdfBytes: encryptPdf(sheet) },
        ],
        labels: issueLabels,
        koreanFontBytes: font,
      }),
    );
    expect((await PDFDocument.load(bytes)).getPageCount()).toBe(3);
    expect(texts.find((t) => t.text === "1234" && t.size === 7)).toBeDefined();
    expect(texts.find((t) => t.text === "12" && t.size === 8.5)).toBeDefined();
    expect(texts.filter((t) => t.text === "도면 A-101")).toHaveLength(2);
    expect(texts.some((t) => t.text.includes("B-201"))).toBe(false);
    expect(qpdfProblems(bytes)).toBeNull();
    expect(pdfText(bytes)).toContain("기둥 피복 부족");
  });

  it("puts a pin where it sits on a turned page with an offset box", async () => {
    const sheet = await makePdf([{ width: 300, height: 200, rotate: 90, origin: [50, 70] }]);
    const bytes = await buildIssueListPdf({
      issues: [issue({ pinX: 40, pinY: 250 })],
      sheets: [{ chainId: "chain-a", label: "A-101", pdfBytes: sheet }],
      labels: issueLabels,
      koreanFontBytes: font,
    });
    const page = renderGray(bytes, 1);
    expect([page.width, page.height]).toEqual([200, 300]);
    expect(inkIn(page, { x: 33, y: 243, w: 14, h: 14 })).toBeGreaterThan(80);
    expect(inkIn(page, { x: 120, y: 40, w: 60, h: 60 })).toBe(0);
  });

  it("prints due and registration dates whole in their 45-point columns", async () => {
    const { bytes, texts } = await recording(() =>
      buildIssueListPdf({ issues: [issue({ due: "2026-12-31", created: "2026-11-28" })], labels: issueLabels, koreanFontBytes: font }),
    );
    const doc = await PDFDocument.create();
    doc.registerFontkit(subsetFontkit);
    const embedded = await doc.embedFont(font);
    for (const date of ["2026-12-31", "2026-11-28"]) {
      const drawn = texts.find((t) => t.text === date)!;
      expect(drawn.size).toBeLessThan(9);
      expect(textWidth(embedded, date, drawn.size)).toBeLessThanOrEqual(39);
    }
    expect(texts.some((t) => t.text.endsWith("…"))).toBe(false);
    expect(pdfText(bytes)).toMatch(/2026-12-31\s+2026-11-28/);
  });

  it("still writes a readable list when the font cannot be fetched", async () => {
    vi.stubGlobal("fetch", vi.fn(async () => new Response("", { status: 404 })));
    const bytes = await buildIssueListPdf({ issues: [issue({ title: "Rebar ✓" })], labels: issueLabels, fontUrl: "/fonts/missing.ttf" });
    expect(qpdfProblems(bytes)).toBeNull();
    expect(pdfText(bytes)).toContain("Rebar ?");
  });
});

const dailyLabels: DailyLogPdfInput["labels"] = {
  title: "작업일보",
  date: "일자",
  weather: "날씨",
  temperature: "기온",
  author: "작성자",
  status: "상태",
  generatedAt: "생성",
  workforce: "투입 인원",
  trade: "공종",
  count: "인원",
  equipment: "장비",
  equipName: "장비명",
  equipCount: "대수",
  materials: "자재",
  matName: "자재명",
  qty: "수량",
  unit: "단위",
  workToday: "금일 작업",
  workTomorrow: "명일 계획",
  notes: "특기사항",
  safety: "안전",
  empty: "(없음)",
};

describe("buildDailyLogPdf", { timeout: 60_000 }, () => {
  it("prints (없음) under an empty workforce and still every other section, with — for blank weather", async () => {
    const bytes = await buildDailyLogPdf({
      date: "2026-03-04",
      weather: "",
      temperature: "12.3°C",
      authorName: "김현장",
      statusLabel: "작성 중",
      body: { equipment: [{ name: "굴착기", count: 2 }], materials: [{ name: "레미콘", qty: 30, unit: "㎥" }], workToday: "기초 타설\n양생" },
      labels: dailyLabels,
      koreanFontBytes: font,
      generatedDate: "2026-03-04",
    });
    expect(qpdfProblems(bytes)).toBeNull();
    const text = pdfText(bytes).replace(/ +/g, " ");
    expect(text).toMatch(/투입 인원\s+\(없음\)/);
    for (const expected of ["날씨 —", "기온 12.3°C", "굴착기", "레미콘", "기초 타설", "양생", "명일 계획", "작성자 김현장"]) expect(text).toContain(expected);
    expect(text).toMatch(/장비명\s+대수/);
  });

  it("embeds only the glyphs it draws: a daily log in the served NanumGothic stays far under 200 kB and reads back whole", async () => {
    const nanumGothic = new Uint8Array(readFileSync("/usr/share/fonts/truetype/nanum/NanumGothic.ttf"));
    const body = {
      workforce: [{ trade: "철근", count: 8 }, { trade: "형틀 목공", count: 5 }],
      equipment: [{ name: "타워크레인", count: 1 }],
      materials: [{ name: "철근 HD13", qty: 12, unit: "톤" }],
      workToday: "지하 2층 기초 매트 타설 및 양생",
      workTomorrow: "지하 1층 벽체 거푸집 설치",
      notes: "우천 대비 자재 덮개 설치",
      safety: "TBM 실시, 개구부 덮개 점검",
    };
    const bytes = await buildDailyLogPdf({
      date: "2026-12-18", weather: "맑음", temperature: "-3°C", authorName: "김현장", statusLabel: "제출됨",
      body, labels: dailyLabels, koreanFontBytes: nanumGothic, generatedDate: "2026-12-18",
    });
    expect(qpdfProblems(bytes)).toBeNull();
    expect(bytes.length).toBeLessThan(200_000);
    const text = pdfText(bytes).replace(/ +/g, " ");
    for (const expected of [...Object.values(body).filter((v) => typeof v === "string"), "형틀 목공", "타워크레인", "철근 HD13", "작성자 김현장", "날씨 맑음"]) {
      expect(text).toContain(expected);
    }
  });
});

describe("buildSafetyInspectionPdf", { timeout: 60_000 }, () => {
  const labels: SafetyInspectionPdfInput["labels"] = {
    title: "안전점검표",
    date: "점검일",
    type: "점검 유형",
    area: "구역",
    author: "작성자",
    status: "상태",
    generatedAt: "생성",
    checklist: "점검 항목",
    category: "분류",
    item: "항목",
    result: "결과",
    note: "비고",
    resultPass: "적합",
    resultFail: "부적합",
    resultNa: "해당없음",
    resultUnchecked: "미확인",
    defects: "지적 사항",
    location: "위치",
    detail: "내용",
    action: "조치",
    overall: "종합 의견",
    empty: "(없음)",
  };

  it("wraps cells and cuts a row taller than a page into continuation rows of 57 lines that keep the shading", async () => {
    const longNote = Array.from({ length: 130 }, (_, i) => `줄 ${i + 1}`).join("\n");
    const { bytes, texts, fills } = await recording(() =>
      buildSafetyInspectionPdf({
        date: "2026-03-04",
        inspectionType: "일일점검",
        area: null,
        authorName: "김현장",
        statusLabel: "제출됨",
        items: [
          { category: "추락재해", item: "안전난간", result: "pass", note: "" },
          { category: "감전재해", item: "누전차단기", result: "other" as never, note: longNote },
        ],
        defects: [],
        overall: "양호",
        labels,
        koreanFontBytes: font,
      }),
    );
    expect(qpdfProblems(bytes)).toBeNull();
    const doc = await PDFDocument.load(bytes);
    expect(doc.getPageCount()).toBe(4);
    const lines = texts.filter((t) => t.text.startsWith("줄 "));
    expect(lines).toHaveLength(130);
    // The second row is shaded on each of the three pages it runs over.
    expect(fills.filter((f) => f === JSON.stringify(rgb(0.975, 0.98, 0.985)))).toHaveLength(3);
    const text = pdfText(bytes);
    expect(text).toContain("해당없음");
    expect(text).toContain("구역 —");
    const perPage = text.split("\f").map((page) => (page.match(/줄 \d+/g) ?? []).length);
    expect(perPage.filter((n) => n > 0).slice(1, -1).every((n) => n === 57)).toBe(true);
  });
});

describe("buildProjectStatusPdf", { timeout: 60_000 }, () => {
  it("titles each table with its count and fits long cells", async () => {
    const { bytes, texts } = await recording(() =>
      buildProjectStatusPdf({
        projectName: "",
        issues: [{ number: 3, title: "가".repeat(200), statusLabel: "열림", priorityLabel: "긴급" }],
        rfis: [],
        submittals: [{ number: 1, title: "철골 제작도", typeLabel: "도면", statusLabel: "검토 중" }],
        labels: {
          title: "종합 현황 보고서",
          generatedAt: "생성",
          total: (n) => `${n}건`,
          issuesSection: "검측",
          rfisSection: "RFI",
          submittalsSection: "제출물",
          colNumber: "번호",
          colTitle: "제목",
          colStatus: "상태",
          colPriority: "우선순위",
          colType: "유형",
          empty: "(없음)",
        },
        koreanFontBytes: font,
      }),
    );
    expect(qpdfProblems(bytes)).toBeNull();
    const drawn = texts.map((t) => t.text);
    expect(drawn).toEqual(expect.arrayContaining(["—", "검측 1건   ·   RFI 0건   ·   제출물 1건", "검측  ·  1건", "RFI  ·  0건", "#3", "(없음)"]));
    expect(drawn.find((t) => t.startsWith("가가"))).toMatch(/…$/);
  });
});
