// The takeoff list in Chromium: filter, sort and edit, then the CSV it downloads, read byte by
// byte and opened by LibreOffice Calc; and the quantity difference report as a PDF.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import react from "@vitejs/plugin-react";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openDocumentPage, type DocumentPage } from "../support/document-page";
import { openCsvInCalc, type SheetCell } from "../support/libreoffice";

let opened: DocumentPage;
let page: Page;
const downloads = mkdtempSync(join(tmpdir(), "nv-takeoff-downloads-"));

beforeAll(async () => {
  opened = await openDocumentPage(resolve(import.meta.dirname, "takeoff-page"), { plugins: [react()] });
  page = opened.page;
}, 120_000);

afterAll(async () => {
  await opened?.close();
  rmSync(downloads, { recursive: true, force: true });
});

const shownIds = () => page.locator("tr[data-row-id]").evaluateAll((rows) => rows.map((row) => row.getAttribute("data-row-id")));

async function typeUnitPrice(id: string, text: string) {
  const cell = page.locator(`tr[data-row-id='${id}'] > td`).nth(8);
  await cell.dblclick();
  await cell.locator("input").fill(text);
  await cell.locator("input").press("Enter");
}

async function download(button: string): Promise<{ name: string; bytes: Buffer; path: string }> {
  const [file] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: button, exact: true }).click()]);
  const path = join(downloads, file.suggestedFilename());
  await file.saveAs(path);
  return { name: file.suggestedFilename(), bytes: readFileSync(path), path };
}

/** Splits one CSV line into its cells, honouring quotes. */
function csvCells(line: string): string[] {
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
}

const localDate = (d: Date, sep: string) => [d.getFullYear(), d.getMonth() + 1, d.getDate()].map((n) => String(n).padStart(2, "0")).join(sep);
const cellText = (row: SheetCell[] | undefined, i: number) => row?.[i]?.text ?? "";

describe("the takeoff list in Chromium", () => {
  it("filters, sorts and edits, and writes a CSV that Calc reads as the table", async () => {
    await page.getByRole("searchbox").fill("벽");
    expect(await shownIds()).toEqual(["wall-a", "wall-b"]);
    await page.getByText("2 / 4").waitFor();
    await page.getByRole("searchbox").fill("");

    await typeUnitPrice("post", "₩1,500");
    await page.getByRole("button", { name: "분류별 묶기" }).click();
    await page.getByRole("button", { name: "금액" }).click();
    await page.getByRole("button", { name: "금액" }).click();
    expect(await shownIds()).toEqual(["wall-b", "wall-a", "post", "pipe"]);
    await page.getByRole("button", { name: "분류별 묶기" }).click();

    const csv = await download("CSV");
    expect(csv.name).toBe(`물량산출_${localDate(new Date(), "")}.csv`);
    expect([...csv.bytes.subarray(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
    const text = csv.bytes.toString("utf8").slice(1);
    expect(text.endsWith("\r\n")).toBe(false);
    expect(text.replace(/\r\n/g, "")).not.toMatch(/[\r\n]/);
    const lines = text.split("\r\n");
    expect(lines[0]).toBe("#,분류 항목,종류,레이어,페이지,내용,측정값,단위,둘레(m),체적(㎥),단가(₩),금액(₩),분류(소스),상태,검토,색");
    const blank = lines.indexOf("");
    // Header, three groups of title, rows and subtotal: all 16 cells; the summary lines 1 and 2.
    expect(blank).toBe(1 + 3 * 2 + 4);
    expect(lines.slice(0, blank).map((line) => csvCells(line).length)).toEqual(Array(blank).fill(16));
    expect(lines.slice(blank + 1).map((line) => csvCells(line).length)).toEqual([1, 2, 2, 2, 2, 2]);
    // Formula-like texts get an apostrophe; a comma and quotes are quoted; numbers stay plain.
    expect(lines).toContain(`3,'+SUM(A1),측정-길이,기본,1,"배관, ""주""",3.50,m,,,,,사용자,활성,,#3B82F6`);
    expect(lines).toContain(`총 금액,"₩271,500"`);

    const sheet = await openCsvInCalc(csv.path);
    expect(sheet[0]!.map((cell) => cell.text)).toEqual(csvCells(lines[0]!));
    const dataRows = sheet.filter((row) => row[0]?.type === "float");
    expect(dataRows.map((row) => cellText(row, 5))).toEqual(["'=1+1", "외벽 A", "'@기둥", '배관, "주"']);
    for (const row of dataRows) {
      expect(row).toHaveLength(16);
      expect(row.every((cell) => cell.formula === undefined)).toBe(true);
      expect([row[0], row[4], row[6]].map((cell) => cell!.type)).toEqual(["float", "float", "float"]);
    }
    const byLabel = new Map(dataRows.map((row) => [cellText(row, 5), row]));
    const wallA = byLabel.get("외벽 A")!;
    expect([cellText(wallA, 1), cellText(wallA, 6), cellText(wallA, 7), wallA[10]!.type, cellText(wallA, 10), cellText(wallA, 11)]).toEqual(["벽체", "12.5", "㎡", "float", "10000", "125000"]);
    expect([cellText(byLabel.get("'@기둥"), 6), cellText(byLabel.get("'@기둥"), 11)]).toEqual(["1", "1500"]);
    expect(cellText(byLabel.get('배관, "주"'), 1)).toBe("'+SUM(A1)");
    const titles = sheet.filter((row) => / \(\d+\)$/.test(cellText(row, 0))).map((row) => cellText(row, 0));
    expect(titles).toEqual(["벽체 (2)", "바닥 (1)", "'+SUM(A1) (1)"]);
    const wallSubtotal = sheet.find((row) => cellText(row, 5).startsWith("소계") && cellText(row, 5).includes("19.75"))!;
    expect([wallSubtotal[11]!.type, cellText(wallSubtotal, 11)]).toEqual(["float", "270000"]);
    expect(sheet.at(-1)!.map((cell) => cell.text)).toEqual(["마크업 수", "4 개"]);
  }, 180_000);

  it("captures the quantities, shows a change and writes a PDF report with the Korean labels", async () => {
    await page.getByRole("button", { name: "현재 물량 확정" }).click();
    await typeUnitPrice("wall-a", "11,000");
    await page.getByText("₩12,500").first().waitFor();
    const pdf = await download("PDF 보고서");
    expect(pdf.name).toBe(`takeoff-diff-${new Date().toISOString().slice(0, 10)}.pdf`);
    const text = execFileSync("pdftotext", ["-layout", pdf.path, "-"], { encoding: "utf8" });
    for (const label of ["물량 변경 보고서", "벽체", "외벽 A", "1층 평면도"]) expect(text).toContain(label);
  }, 60_000);
});
