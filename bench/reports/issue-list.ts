// Prints the issue-list PDF of 1,000 issues over 20 sheet pages against pdf-lib copying the same
// pages, embedding the same font whole and saving, in the same run (target: at most 2x).
import { readFileSync } from "node:fs";
import fontkit from "@pdf-lib/fontkit";
import { PDFDocument } from "pdf-lib";
import { makePdf } from "../../web/documents/testPdf";
import { buildIssueListPdf, type IssueListItem, type IssueListSheet } from "../../web/reports/pdf/issueList";
import { bestMs, finish, report } from "../support/measure";

const ISSUES = 1000;
const SHEETS = 20;
const ROUNDS = 5;
const FONT = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";

async function main(): Promise<void> {
  const font = new Uint8Array(readFileSync(FONT));
  const page = await makePdf([{ width: 1190.55, height: 841.89 }]);
  const sheets: IssueListSheet[] = Array.from({ length: SHEETS }, (_, i) => ({ chainId: `chain-${i}`, label: `A-${101 + i}`, pdfBytes: page }));
  const issues: IssueListItem[] = Array.from({ length: ISSUES }, (_, i) => ({
    number: i + 1,
    title: `${i + 1}층 기둥 피복 두께 부족 확인 요망`,
    statusLabel: "열림",
    priorityLabel: "높음",
    assigneeName: "김현장",
    due: "2026-03-10",
    created: "2026-03-01",
    pinX: 40 + (i % 50) * 20,
    pinY: 40 + Math.floor(i / 50) * 30,
    pageIndex: 0,
    chainId: `chain-${i % SHEETS}`,
    sheetLabel: `A-${101 + (i % SHEETS)}`,
    color: "#d92d20",
  }));
  const labels = {
    title: "검측 목록",
    generatedAt: "생성",
    total: (n: number) => `총 ${n}건`,
    pinPageHeading: (label: string) => `도면 ${label}`,
    empty: "(없음)",
    columns: { number: "#", sheet: "도면", title: "제목", status: "상태", priority: "우선순위", assignee: "담당", due: "기한", created: "생성일" },
  };
  const built = await bestMs(ROUNDS, () => buildIssueListPdf({ issues, sheets, labels, koreanFontBytes: font, generatedDate: "2026-03-10" }));
  const plain = await bestMs(ROUNDS, async () => {
    const doc = await PDFDocument.create();
    doc.registerFontkit(fontkit);
    await doc.embedFont(font, { subset: false });
    for (const sheet of sheets) {
      const source = await PDFDocument.load(sheet.pdfBytes);
      for (const copied of await doc.copyPages(source, source.getPageIndices())) doc.addPage(copied);
    }
    await doc.save();
  });
  const ratio = built / plain;
  report("issue list PDF, 1,000 issues over 20 sheet pages", ratio, "≤ 2×", ratio <= 2, `${built.toFixed(0)} ms against ${plain.toFixed(0)} ms`);
  finish();
}

void main();
