// The template report: column widths, group rows, photo rows and the header on every page,
// checked by what it draws and by qpdf; and the picture sniffer it types photos with.
import { readFileSync } from "node:fs";
import { deflateSync } from "node:zlib";
import { PDFDocument, PDFPage } from "pdf-lib";
import { describe, expect, it, vi } from "vitest";
import { NANUM_SQUARE, pdfText, qpdfProblems } from "../../documents/testPdf";
import { sniffImage } from "../imageSniff";
import { recording } from "./recording";
import { automaticWidths, buildTemplateReportPdf, fixedWidths, type TemplateReportPdfInput } from "./templateReport";

const font = new Uint8Array(readFileSync(NANUM_SQUARE));
const W = 595.28 - 88;

/** A grey PNG of the given size, made here. */
function png(width: number, height: number): Uint8Array {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes: Uint8Array) => {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff]! ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type: string, data: Uint8Array) => {
    const out = new Uint8Array(12 + data.length);
    const view = new DataView(out.buffer);
    view.setUint32(0, data.length);
    out.set(new TextEncoder().encode(type), 4);
    out.set(data, 8);
    view.setUint32(8 + data.length, crc(out.subarray(4, 8 + data.length)));
    return out;
  };
  const header = new Uint8Array(13);
  new DataView(header.buffer).setUint32(0, width);
  new DataView(header.buffer).setUint32(4, height);
  header.set([8, 0, 0, 0, 0], 8);
  const raw = new Uint8Array((width + 1) * height).fill(128);
  for (let y = 0; y < height; y++) raw[y * (width + 1)] = 0;
  const parts = [new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk("IHDR", header), chunk("IDAT", deflateSync(raw)), chunk("IEND", new Uint8Array())];
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

const base = (data: TemplateReportPdfInput["data"], fields: Partial<TemplateReportPdfInput> = {}): TemplateReportPdfInput => ({
  projectName: "판교 현장",
  title: "정기 점검 보고서",
  periodStart: "2026-03-01",
  periodEnd: "2026-03-31",
  statusLabel: "초안",
  summary: null,
  summaryTitle: null,
  data,
  labels: { period: "기간", status: "상태", generatedAt: "생성", empty: "(없음)" },
  koreanFontBytes: font,
  generatedDate: "2026-04-01",
  ...fields,
});

describe("template report widths", () => {
  const measure = (text: string, size: number) => text.length * size * 0.5;

  it.each([
    [1, [W]],
    [2, [110, W - 110]],
    [3, [70, W - 160, 90]],
    [4, [70, W - 210, 70, 70]],
    [6, [60, W - 300, 60, 60, 60, 60]],
  ])("fixes %i columns", (n, expected) => {
    expect(fixedWidths(n, W)).toEqual(expected);
  });

  it("shares spare room when the texts fit, and shrinks widths and fonts (never below 0.6) when they do not", () => {
    const narrow = automaticWidths(["a", "b"], [["xx", "y"]], 100, measure);
    expect(narrow.widths.reduce((a, b) => a + b)).toBeCloseTo(100);
    expect(narrow.cellSize).toBe(10);
    // Natural widths 410 and 20 over 300: k = 300 / 430.
    const tight = automaticWidths(["가".repeat(40), "b"], [["x".repeat(80), "y"]], 300, measure);
    expect(tight.widths.reduce((a, b) => a + b)).toBeCloseTo(300);
    expect(tight.headSize).toBeCloseTo((9 * 300) / 430);
    expect(tight.cellSize).toBeCloseTo((10 * 300) / 430);
    // Far too wide: k stops at 0.6, fonts at 6, and the widths are brought down to the room.
    const crowded = automaticWidths(["a", "b"], [["x".repeat(200), "y"]], 300, measure);
    expect(crowded.widths.reduce((a, b) => a + b)).toBeCloseTo(300);
    expect([crowded.headSize, crowded.cellSize]).toEqual([6, 6]);
    // Group rows do not widen the first column.
    const grouped = automaticWidths(["a", "b"], [["아주 긴 그룹 제목입니다", ""]], 1000, measure);
    expect(grouped.widths[0]).toBeCloseTo(grouped.widths[1]!);
  });
});

describe("buildTemplateReportPdf", { timeout: 60_000 }, () => {
  it("gives six-column photo rows 120 points with the photo fitted to its column, and repeats the header on every page", async () => {
    const photo = { bytes: png(1200, 800) };
    const rows = Array.from({ length: 8 }, (_, i) => [`${i + 1}`, "기둥", "균열", "0.3mm", "보수 필요", ""]);
    const images: { width: number; height: number; x: number }[] = [];
    const draw = PDFPage.prototype.drawImage;
    vi.spyOn(PDFPage.prototype, "drawImage").mockImplementation(function (this: PDFPage, image, options) {
      images.push({ width: options!.width!, height: options!.height!, x: options!.x! });
      return draw.call(this, image, options);
    });
    const { bytes, texts } = await recording(() =>
      buildTemplateReportPdf(
        base(
          {
            templateName: "외관조사 보고서",
            filled: [
              { title: "사진대지", kind: "repeat", text: "사진 8장", table: { head: ["번호", "부재", "유형", "폭", "의견", "사진"], rows: [...rows, "not a row"] } },
              { title: 7, text: "제목 없는 섹션" },
            ],
          },
          { photos: { 사진대지: rows.map(() => photo) }, summary: "이상 없음", summaryTitle: "" },
        ),
      ),
    );
    expect(qpdfProblems(bytes)).toBeNull();
    expect(images).toHaveLength(8);
    const photoColumn = Math.min(190, Math.max(90, W * 0.37));
    // Fitted into the column less 8 by the 120-point row less 8, keeping its 3 : 2 shape.
    const width = Math.min(photoColumn - 8, 112 * 1.5);
    for (const image of images) {
      expect(image.width).toBeCloseTo(width);
      expect(image.height).toBeCloseTo(width / 1.5);
    }
    const pages = (await PDFDocument.load(bytes)).getPageCount();
    expect(pages).toBeGreaterThan(1);
    expect(texts.filter((t) => t.text === "부재" && t.size === 9)).toHaveLength(pages);
    const drawn = texts.map((t) => t.text);
    expect(drawn).toEqual(expect.arrayContaining(["외관조사 보고서", "정기 점검 보고서", "사진 8장", "—", "이상 없음"]));
    expect(drawn).not.toContain("제목 없는 섹션");
    expect(pdfText(bytes)).toContain("외관조사 보고서");
  });

  it("draws a wide table's group row across the whole width, and leaves a row whose photo is no picture at 18 points", async () => {
    const { texts } = await recording(() =>
      buildTemplateReportPdf(
        base({
          filled: [
            { title: "손상현황", table: { head: ["a", "b", "c", "d", "e"], rows: [["■ 지상 1층 수직부재 전체 구간 그룹 제목", "", "", "", ""], ["1", "2", "3", "4", "5"]] } },
            { title: "사진", table: { head: ["번호", "사진"], rows: [["1", ""], ["2", ""]] } },
          ],
        }, { photos: { 사진: [{ bytes: new Uint8Array([1, 2, 3, 4]) }, { bytes: new TextEncoder().encode("<svg/>") }] } }),
      ),
    );
    expect(texts.find((t) => t.text.startsWith("■ 지상 1층"))!.text).not.toMatch(/…$/);
    // Photos that are no pictures: the rows stay 18 high.
    const head = texts.find((t) => t.text === "번호")!;
    const [first, second] = ["1", "2"].map((n) => texts.filter((t) => t.text === n && t.x === head.x).at(-1)!);
    expect(first!.y - second!.y).toBeCloseTo(18);
    expect(texts.map((t) => t.text)).toContain("—");
  });
});

describe("the survey album in the template PDF", { timeout: 60_000 }, () => {
  it("puts each photo in the 사진 column, keeps the location beside it, and draws a zone's one-cell row whole", async () => {
    const images: { x: number; width: number }[] = [];
    const draw = PDFPage.prototype.drawImage;
    vi.spyOn(PDFPage.prototype, "drawImage").mockImplementation(function (this: PDFPage, image, options) {
      images.push({ x: options!.x!, width: options!.width! });
      return draw.call(this, image, options);
    });
    const head = ["내 용", "", "조사번호", "", "사진", "위 치"];
    const rows = [["■ 지상1층 수직부재 전체 구간"], ["내 용", "벽체 수직균열", "조사번호", "1", "", "북측 외벽 창호 하부"]];
    const { bytes, texts } = await recording(() =>
      buildTemplateReportPdf(base({ filled: [{ title: "사진첩", kind: "repeat", table: { head, rows } }] }, { photos: { 사진첩: [null, { bytes: png(400, 300) }] } })),
    );
    expect(qpdfProblems(bytes)).toBeNull();
    const photoHead = texts.find((t) => t.text === "사진" && t.size <= 9)!;
    const location = texts.find((t) => t.text === "북측 외벽 창호 하부")!;
    expect(images).toHaveLength(1);
    expect(images[0]!.x).toBeGreaterThanOrEqual(photoHead.x - 4);
    expect(images[0]!.x + images[0]!.width).toBeLessThanOrEqual(location.x);
    expect(texts.find((t) => t.text.startsWith("■ 지상1층"))!.text).toBe("■ 지상1층 수직부재 전체 구간");
    expect(pdfText(bytes)).toContain("북측 외벽 창호 하부");
  });
});

describe("sniffImage", () => {
  it.each([
    ["a PNG", png(3, 2), { type: "png", width: 3, height: 2 }],
    ["a JPEG frame after an APP0 segment", new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 4, 0, 0, 0xff, 0xc0, 0, 11, 8, 0, 20, 0, 30, 1, 0, 0, 0]), { type: "jpeg", width: 30, height: 20 }],
    ["text marked as a picture", new TextEncoder().encode("<svg></svg>"), null],
  ])("reads %s", (_name, bytes, expected) => {
    expect(sniffImage(bytes)).toEqual(expected);
  });
});
