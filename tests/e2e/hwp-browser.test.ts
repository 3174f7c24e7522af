import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { Document, Packer, Paragraph } from "docx";
import { PDFDocument, StandardFonts } from "pdf-lib";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openDocumentPage, type DocumentPage } from "../support/document-page";
import { xlsxFromCsv } from "../support/libreoffice";

// The HWP engine's WebAssembly build served to real Chromium: a daily report's first page
// rendered as SVG, drawn as an image and read back; the forms' text extracted in the page.

let opened: DocumentPage | undefined;
let page: Page;

beforeAll(async () => {
  opened = await openDocumentPage(resolve(import.meta.dirname, "hwp-page"));
  page = opened.page;
});

afterAll(async () => {
  await opened?.close();
});

const fixture = (name: string) =>
  Array.from(readFileSync(resolve(import.meta.dirname, "../../engines/hwp/testdata", name)));

async function drawFirstPage(bytes: number[], titleText: string) {
  return page.evaluate(async ({ data, titleText }) => {
    const doc = await window.hwpBridge!.openHwpDocument(new Uint8Array(data));
    try {
      const svg = doc.renderPageSvg(0);
      const parsed = new DOMParser().parseFromString(svg, "image/svg+xml");
      const texts = Array.from(parsed.querySelectorAll("text"), (t) => t.textContent ?? "");
      const image = new Image();
      const url = URL.createObjectURL(new Blob([svg], { type: "image/svg+xml" }));
      image.src = url;
      await image.decode();
      URL.revokeObjectURL(url);
      const canvas = document.createElement("canvas");
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      const context = canvas.getContext("2d")!;
      context.drawImage(image, 0, 0);
      // Pixels that are not white inside a page-pixel box, where the engine says something was drawn.
      const ink = (box: { x: number; y: number; w: number; h: number }) => {
        const { data: pixels } = context.getImageData(Math.floor(box.x), Math.floor(box.y), Math.ceil(box.w), Math.ceil(box.h));
        let dark = 0;
        for (let i = 0; i < pixels.length; i += 4) if (Math.min(pixels[i]!, pixels[i + 1]!, pixels[i + 2]!) < 200) dark++;
        return dark;
      };
      const runs = doc.pageTextRuns(0);
      const title = runs.find((r) => r.text === titleText)!;
      const slots = doc.pageImageSlots(0);
      return {
        size: [image.naturalWidth, image.naturalHeight],
        texts,
        parseError: parsed.querySelector("parsererror") !== null,
        titleInk: ink({ x: title.x, y: title.y, w: title.w ?? 1, h: title.h ?? 1 }),
        marginInk: ink({ x: 0, y: 0, w: 60, h: 60 }),
        slotInk: slots.length ? ink({ x: slots[0]!.x + 4, y: slots[0]!.y + 4, w: 4, h: 4 }) : -1,
      };
    } finally {
      doc.free();
    }
  }, { data: bytes, titleText });
}

describe("HWP engine in Chromium", () => {
  it("renders a daily report's first page as SVG that draws as an image and reads as its text", async () => {
    for (const name of ["daily_report.hwp", "daily_report.hwpx"]) {
      const result = await drawFirstPage(fixture(name), "공 사 일 보");
      expect(result.parseError).toBe(false);
      expect(result.size).toEqual([794, 1123]);
      expect(result.texts).toEqual(expect.arrayContaining(["공 사 일 보", "공사명", "노르베인 신축공사", "날씨", "맑음"]));
      expect(result.titleInk).toBeGreaterThan(50);
      expect(result.marginInk).toBe(0);
    }
  });

  it("draws a photo sheet's pictures from their data URLs", async () => {
    const result = await drawFirstPage(fixture("photo_sheet.hwp"), "현장 사진 대지 1");
    expect(result.texts).toEqual(expect.arrayContaining(["조사번호", "위치"]));
    expect(result.titleInk).toBeGreaterThan(50);
    // The 1 × 1 fixture picture is stretched over its slot.
    expect(result.slotInk).toBe(16);
  });

  it("reads the forms' text and finds the photo sheet's pad through the modules loaded on demand", async () => {
    const report = await PDFDocument.create();
    report.addPage([400, 300]).drawText("Daily report of\nthe site", { x: 20, y: 250, size: 14, font: await report.embedFont(StandardFonts.Helvetica), lineHeight: 16 });
    // Minutes from the DOCX writer the reports use; a workbook LibreOffice Calc made.
    const minutes = await Packer.toBuffer(new Document({ sections: [{ children: [new Paragraph("회의록"), new Paragraph("안건: 기초 타설")] }] }));
    const dir = mkdtempSync(join(tmpdir(), "nv-xlsx-"));
    let workbook: Buffer;
    try {
      writeFileSync(join(dir, "daily.csv"), "공사명,노르베인 신축공사,,\n,,,\n인원,12,,\n날씨,,맑음,\n");
      workbook = await xlsxFromCsv(join(dir, "daily.csv"));
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
    const files = {
      "daily_report.hwp": fixture("daily_report.hwp"),
      "daily_report.hwpx": fixture("daily_report.hwpx"),
      "report.pdf": Array.from(await report.save()),
      "minutes.docx": Array.from(minutes),
      "daily.xlsx": Array.from(workbook),
    };
    const result = await page.evaluate(async ({ files, photo }) => {
      const extraction = await window.templates!.loadTemplateExtraction();
      const texts: Record<string, string> = {};
      for (const [name, data] of Object.entries(files)) texts[name] = (await extraction.extractSourceText(new File([new Uint8Array(data)], name)))!.text;
      const { detectPhotoPads } = await window.templates!.loadPhotoPads();
      const doc = await window.hwpBridge!.openHwpDocument(new Uint8Array(photo));
      try {
        return { texts, pads: detectPhotoPads(doc, { id: "p", name: "사진대지" }).map((pad) => pad.title) };
      } finally {
        doc.free();
      }
    }, { files, photo: fixture("photo_sheet.hwpx") });
    for (const name of ["daily_report.hwp", "daily_report.hwpx"]) {
      expect(result.texts[name]!.split("\n")).toEqual(expect.arrayContaining(["공사명 | 노르베인 신축공사", "작업내용 | 기초 콘크리트 타설"]));
    }
    expect(result.texts["report.pdf"]).toBe("Daily report of the site");
    expect(result.texts["minutes.docx"]!.trim().split(/\n+/)).toEqual(["회의록", "안건: 기초 타설"]);
    expect(result.texts["daily.xlsx"]).toBe("공사명 | 노르베인 신축공사\n인원 | 12\n날씨 |  | 맑음");
    expect(result.pads).toEqual(["사진대지 사진 대지 (p1–3)"]);
  }, 180_000);
});
