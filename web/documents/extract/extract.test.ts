// @vitest-environment node
// Template text extraction: the pure rules as tables, our own HWP and HWPX fixtures read as a
// site team's forms, and hostile archives refused with their reason.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { DOMParser as XmlDomParser } from "@xmldom/xmldom";
import { zipSync, strToU8 } from "fflate";
import { PDFDocument, StandardFonts } from "pdf-lib";
import { beforeAll, describe, expect, it } from "vitest";
import { convertWithLibreOffice, xlsxFromCsv } from "../../../tests/support/libreoffice";
import { readArchive } from "./archive";
import { extractSourceText } from "./extract";
import { hwpTableLines } from "./hwp-lines";
import { owpmlLines } from "./owpml";
import { collapseLineWraps, sourceFormat } from "./source-format";
import { columnOf, xlsxSheetLines } from "./xlsx";
import { parseXml } from "./xml";

beforeAll(() => {
  globalThis.DOMParser ??= XmlDomParser as unknown as typeof DOMParser;
});

const fixture = (name: string) => new Uint8Array(readFileSync(resolve(import.meta.dirname, "../../../engines/hwp/testdata", name)));
const fileOf = (name: string, bytes: Uint8Array) => ({ name, arrayBuffer: async () => bytes.slice().buffer as ArrayBuffer });
const textOf = async (name: string, bytes: Uint8Array = fixture(name)) => (await extractSourceText(fileOf(name, bytes)))!.text;

describe("the extraction rules", () => {
  it.each([
    ["공사일보.HWPX", "hwpx"],
    ["a.hwp", "hwp"],
    ["report.Docx", "docx"],
    ["sheet.xlsx", "xlsx"],
    ["plan.pdf", "pdf"],
    ["notes.txt", "txt"],
    ["table.csv", null],
    ["hwp", null],
  ])("%s reads as %s", (name, format) => expect(sourceFormat(name)).toBe(format));

  it("collapses wrapped lines inside paragraphs and keeps paragraphs apart", () => {
    expect(collapseLineWraps("  첫 줄이\n이어진다 \n\n\n둘째\t문단\r\n\r\n  \n\n")).toBe("첫 줄이 이어진다\n둘째 문단");
  });

  it("reads XLSX rows by their cell references, dropping empty rows and trailing cells", () => {
    expect([columnOf("A1"), columnOf("Z9"), columnOf("AA3"), columnOf("AB12"), columnOf("12")]).toEqual([0, 25, 26, 27, 0]);
    const sheet = `<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
      <row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1"><v> 12 </v></c><c r="D1" t="s"><v>9</v></c></row>
      <row r="2"><c r="A2" t="s"><v>x</v></c><c r="B2"><v></v></c></row>
      <row r="3"><c r="AB3" t="inlineStr"><is><t> 끝 </t></is></c></row>
    </sheetData></worksheet>`;
    expect(xlsxSheetLines(sheet, [" 공사명 "])).toEqual(["공사명 |  | 12", `${" | ".repeat(27)}끝`]);
  });

  it("reads an HWPX section's paragraphs and tables in document order, nested tables after their rows", () => {
    const section = parseXml(`<hs:sec xmlns:hs="s" xmlns:hp="p">
      <hp:p><hp:run><hp:t>공 사</hp:t><hp:t> 일보</hp:t></hp:run></hp:p>
      <hp:p><hp:run><hp:tbl>
        <hp:tr><hp:tc><hp:subList><hp:p><hp:run><hp:t>공사명</hp:t></hp:run></hp:p></hp:subList></hp:tc>
               <hp:tc><hp:subList><hp:p><hp:run><hp:t>신축</hp:t><hp:tbl><hp:tr><hp:tc><hp:t>안</hp:t></hp:tc></hp:tr></hp:tbl></hp:run></hp:p></hp:subList></hp:tc></hp:tr>
        <hp:tr><hp:tc><hp:t> </hp:t></hp:tc><hp:tc/></hp:tr>
      </hp:tbl><hp:t>표 뒤</hp:t></hp:run></hp:p>
    </hs:sec>`, "section0.xml").documentElement;
    expect(owpmlLines(section)).toEqual(["공 사 일보", "공사명 | 신축", "안", "표 뒤"]);
  });

  it("writes HWP table rows by their cells, padded to the widest row", () => {
    const texts: Record<number, string> = { 0: " 공사명 ", 1: "노르베인\n신축", 3: "" , 4: "날씨" };
    const table = { sec: 0, para: 1, controlIdx: 0, stableIndex: 0, rowCount: 3, colCount: 2, cells: [
      { row: 2, col: 0, cellIdx: 4 }, { row: 0, col: 0, cellIdx: 0 }, { row: 0, col: 1, cellIdx: 1 }, { row: 1, col: 2, cellIdx: 3 },
    ] };
    expect(hwpTableLines({ cellText: (_t, i) => texts[i] ?? "" }, table)).toEqual(["공사명 | 노르베인 신축", "날씨"]);
  });
});

describe("a site team's forms", () => {
  it.each(["daily_report.hwp", "daily_report.hwpx"])("%s gives its label table as lines after the paragraph holding it", async (name) => {
    const lines = (await textOf(name)).split("\n").filter(Boolean);
    expect(lines).toEqual([
      "공 사 일 보",
      "공사명 | 노르베인 신축공사",
      "일자 | 2026-12-16",
      "날씨 | 맑음",
      "작업내용 | 기초 콘크리트 타설",
      "금일 작업은 계획대로 진행되었다. 특이사항 없음.",
      // A tab is a control of its own in HWPX, outside the text.
      expect.stringMatching(/^Safety check: 12 workers, 2 crews\.\s*완료$/),
    ]);
  });

  // HWP reads the tables of the page (a nested one is its cell's text); HWPX walks them all.
  it.each([
    ["assorted.hwp", ["바깥 칸 | 안쪽 표"]],
    ["assorted.hwpx", ["바깥 칸 | 안쪽 표", "가 | 나", "다 | 라"]],
  ])("%s gives its tables and its second section", async (name, tables) => {
    const lines = (await textOf(name)).split("\n").filter(Boolean);
    expect(lines.slice(0, tables.length)).toEqual(tables);
    expect(lines.at(-1)).toBe("두 번째 구역");
  });

  it("cuts an HWP paragraph at 8,000 characters", async () => {
    const long = (await textOf("assorted.hwp")).split("\n").find((line) => line.startsWith("콘크리트"))!;
    expect(long.length).toBe(8000);
  });

  it("reads a PDF page by page, wrapped lines joined, pages apart", async () => {
    const doc = await PDFDocument.create();
    const font = await doc.embedFont(StandardFonts.Helvetica);
    doc.addPage([400, 300]).drawText("Daily report of\nthe site", { x: 20, y: 250, size: 14, font, lineHeight: 16 });
    doc.addPage([400, 300]).drawText("Second page", { x: 20, y: 250, size: 14, font });
    expect(await textOf("report.pdf", await doc.save())).toBe("Daily report of the site\n\nSecond page");
  });

  it("reads an XLSX workbook LibreOffice Calc wrote, shared strings and numbers alike", async () => {
    const dir = mkdtempSync(join(tmpdir(), "nv-xlsx-"));
    try {
      writeFileSync(join(dir, "daily.csv"), "공사명,노르베인 신축공사,,\n,,,\n인원,12,,\n날씨,,맑음,\n");
      expect(await textOf("daily.xlsx", new Uint8Array(await xlsxFromCsv(join(dir, "daily.csv"))))).toBe(
        "공사명 | 노르베인 신축공사\n인원 | 12\n날씨 |  | 맑음",
      );
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }, 120_000);

  it("reads a DOCX through the converter once the archive passed the caps", async () => {
    const w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    const bytes = zipSync({
      "[Content_Types].xml": strToU8(`<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>`),
      "_rels/.rels": strToU8(`<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>`),
      "word/document.xml": strToU8(`<?xml version="1.0"?><w:document xmlns:w="${w}"><w:body><w:p><w:r><w:t>회의록</w:t></w:r></w:p><w:p><w:r><w:t>안건: 기초 타설</w:t></w:r></w:p></w:body></w:document>`),
    });
    expect((await textOf("minutes.docx", bytes)).trim().split(/\n+/)).toEqual(["회의록", "안건: 기초 타설"]);
  });

  it("reads a DOCX LibreOffice Writer wrote, its table cells in reading order", async () => {
    const dir = mkdtempSync(join(tmpdir(), "nv-docx-"));
    try {
      const cell = (text: string) => `<table:table-cell><text:p>${text}</text:p></table:table-cell>`;
      writeFileSync(
        join(dir, "daily.fodt"),
        `<?xml version="1.0" encoding="UTF-8"?><office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text>` +
          `<text:p>공사일보</text:p><table:table table:name="t"><table:table-column table:number-columns-repeated="2"/>` +
          `<table:table-row>${cell("공사명")}${cell("노르베인 신축공사")}</table:table-row><table:table-row>${cell("날씨")}${cell("맑음")}</table:table-row></table:table>` +
          `<text:p>특기사항 없음</text:p></office:text></office:body></office:document>`,
      );
      const bytes = new Uint8Array(await convertWithLibreOffice(join(dir, "daily.fodt"), "docx"));
      expect((await textOf("daily.docx", bytes)).split(/\n+/).map((line) => line.trim()).filter(Boolean)).toEqual([
        "공사일보", "공사명", "노르베인 신축공사", "날씨", "맑음", "특기사항 없음",
      ]);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }, 150_000);

  it("reads a text file as UTF-8 and gives nothing for an unsupported file", async () => {
    expect(await textOf("notes.txt", new TextEncoder().encode("현장 메모\n2층"))).toBe("현장 메모\n2층");
    expect(await extractSourceText(fileOf("table.csv", new Uint8Array([1])))).toBeNull();
  });
});

describe("hostile archives", () => {
  const small = { entries: 50, entryBytes: 1 << 20, totalBytes: 4 << 20 };
  const deep = `<a>${"<b>".repeat(300)}${"</b>".repeat(300)}</a>`;
  it.each([
    ["an inflate bomb", () => zipSync({ "Contents/section0.xml": new Uint8Array(8 << 20) }), /inflates beyond 1048576 bytes/],
    ["a spread bomb", () => zipSync(Object.fromEntries(Array.from({ length: 6 }, (_, i) => [`x${i}`, new Uint8Array(900_000)]))), /archive inflates beyond 4194304 bytes/],
    ["too many entries", () => zipSync(Object.fromEntries(Array.from({ length: 60 }, (_, i) => [`e${i}`, strToU8("x")]))), /more than 50 entries/],
    ["no archive at all", () => strToU8("PK? not really"), /no ZIP archive|damaged/],
  ])("refuses %s", (_name, make, message) => {
    expect(() => readArchive(make(), () => true, small)).toThrow(message);
  });

  it.each([
    ["deep XML", deep, /nests deeper than 256/],
    ["a document type", `<?xml version="1.0"?><!DOCTYPE x [<!ENTITY a "aaaa">]><x>&a;</x>`, /declares a document type/],
  ])("refuses an HWPX section with %s, with nothing half-read", async (_name, xml, message) => {
    const bytes = zipSync({ "Contents/section0.xml": strToU8(`<sec><p><t>앞</t></p></sec>`), "Contents/section1.xml": strToU8(xml) });
    await expect(extractSourceText(fileOf("bad.hwpx", bytes))).rejects.toThrow(message);
  });

  it("refuses a DOCX whose parts break the caps before the converter sees it", async () => {
    const bytes = zipSync({ "[Content_Types].xml": strToU8(`<!DOCTYPE t><Types/>`), "word/document.xml": strToU8("<w:document/>") });
    await expect(extractSourceText(fileOf("bad.docx", bytes))).rejects.toThrow(/declares a document type/);
  });
});
