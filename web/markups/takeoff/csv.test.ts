import { describe, expect, it } from "vitest";
import { exportTakeoffCsv, takeoffCsvFileName, takeoffCsvLabels } from "./csv";
import { takeoffTotals } from "./subtotal";
import { testRow } from "./testRow";

// Enough of a reader for these fixtures: no line breaks inside cells.
function parseCsv(text: string): string[][] {
  return text
    .slice(1)
    .split("\r\n")
    .map((line) => {
      if (line === "") return [];
      const cells: string[] = [];
      let cell = "";
      let quoted = false;
      for (let i = 0; i < line.length; i++) {
        const c = line[i]!;
        if (quoted && c === '"' && line[i + 1] === '"') (cell += '"'), i++;
        else if (c === '"') quoted = !quoted;
        else if (c === "," && !quoted) cells.push(cell), (cell = "");
        else cell += c;
      }
      return [...cells, cell];
    });
}

const rows = [
  testRow({ id: "a", index: 1, subject: "벽체", label: 'A "동", 1층', measureKind: "area", measureValue: 12.345, unit: "㎡", unitPrice: 1000.4, amount: 12345.6, perimeter: 14.1, volume: 2.46912, reviewStatus: "approved", reviewStatusLabel: "승인", color: "#2563EB" }),
  testRow({ id: "b", index: 2, subject: "창호", label: "=1+1", measureKind: "count", measureValue: 3, unit: "개", pageIndex: 2 }),
  testRow({ id: "c", index: 3, subject: "벽체", label: "-벽", measureKind: "length", measureValue: 7, unit: "m" }),
];
const labels = takeoffCsvLabels("ko");
const totals = takeoffTotals(rows, "㎡");

describe("exportTakeoffCsv", () => {
  it("writes the header, plain numbers, guarded texts and the summary", () => {
    const text = exportTakeoffCsv(rows, totals, labels, false);
    const lines = text.slice(1).split("\r\n");
    expect(lines[0]).toBe("#,분류 항목,종류,레이어,페이지,내용,측정값,단위,둘레(m),체적(㎥),단가(₩),금액(₩),분류(소스),상태,검토,색");
    expect(lines[1]).toBe('1,벽체,사각형,기본,1,"A ""동"", 1층",12.35,㎡,14.10,2.469,1000,12346,사용자,활성,승인,#2563EB');
    expect(lines[2]).toBe("2,창호,사각형,기본,3,'=1+1,3,개,,,,,사용자,활성,,#3B82F6");
    expect(lines[3]!.split(",")[5]).toBe("'-벽");
    expect(lines.slice(4)).toEqual(["", "합계", "총 면적,12.35 ㎡", "총 길이,7.00 m", "총 개수,3 개", '총 금액,"₩12,346"', "마크업 수,3 개"]);
    expect(text.endsWith("\r\n")).toBe(false);
  });

  it("writes per subject a padded title row, its rows and a padded subtotal row", () => {
    const lines = parseCsv(exportTakeoffCsv(rows, totals, labels, true));
    const body = lines.slice(1, lines.indexOf(lines.find((l) => l.length === 0)!));
    expect(body.map((l) => l.length)).toEqual(Array(body.length).fill(16));
    expect(body.map((l) => l[0] || l[5])).toEqual([
      "벽체 (2)",
      "1",
      "3",
      "소계 · 면적 12.35 ㎡ · 길이 7.00 m",
      "창호 (1)",
      "2",
      "소계 · 3개",
    ]);
    expect(body[3]![11]).toBe("12346");
    expect(body[6]![11]).toBe("");
    expect(lines.slice(-5).map((l) => l.length)).toEqual([2, 2, 2, 2, 2]);
  });

  it("names the file after the local date", () => {
    expect(takeoffCsvFileName(new Date(2026, 0, 5, 23, 59))).toBe("물량산출_20260105.csv");
  });
});
