// @vitest-environment node
// The fill engine on forms made here: HWPX sections in our writer's shape, a DOCX with a header
// and a picture, a one-slide PPTX; every written package opened again by a real reader.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { DOMParser as XmlDomParser, XMLSerializer as XmlDomSerializer } from "@xmldom/xmldom";
import { strToU8, unzipSync, zipSync } from "fflate";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { convertWithLibreOffice } from "../../../tests/support/libreoffice";
import { openHwpDocument } from "../../documents/hwp/hwpBridge";
import { imageSlotKey, parseImageSlotKey, slotPicture } from "./imageSlots";
import { fillPackage } from "./package";
import { applyParagraphEdits } from "./paraEdits";
import { fillXmlPart } from "./part";
import { PROFILES } from "./profile";
import { b64, docxPackage, hp, hsection, htable, hwpxPackage, PNG_1x1, pptxPackage, pshape, W, wdrawing, wp, wtable } from "./testPackages";
import type { FillItem } from "./types";

beforeAll(() => {
  globalThis.DOMParser ??= XmlDomParser as unknown as typeof DOMParser;
  globalThis.XMLSerializer ??= XmlDomSerializer as unknown as typeof XMLSerializer;
});

const work = mkdtempSync(join(tmpdir(), "nv-fill-"));
afterAll(() => rmSync(work, { recursive: true, force: true }));

const hwpx = PROFILES.hwpx;
const texts = (xml: string) => [...xml.matchAll(/<hp:t>([^<]*)<\/hp:t>|<hp:t\/>/g)].map((m) => m[1] ?? "");
const rowsOfTables = (xml: string) => [...xml.matchAll(/<hp:tbl [^>]*>[\s\S]*?<\/hp:tbl>/g)].map((t) => (t[0].match(/<hp:tr>/g) ?? []).length);
const bytesOf = async (blob: Blob) => new Uint8Array(await blob.arrayBuffer());
const xmlText = (files: Record<string, Uint8Array>, name: string) => new TextDecoder().decode(files[name]);

async function pdfText(bytes: Uint8Array, name: string): Promise<string> {
  const path = join(work, name);
  writeFileSync(path, bytes);
  const pdf = await convertWithLibreOffice(path, "pdf");
  writeFileSync(`${path}.pdf`, pdf);
  execFileSync("qpdf", ["--check", `${path}.pdf`]);
  // pdftotext spaces Hangul from digits; the words are compared without white space.
  return execFileSync("pdftotext", [`${path}.pdf`, "-"]).toString("utf8").replace(/\s+/g, "");
}

/** What the HWP engine reads out of an HWPX package's first section (LibreOffice has no HWPX filter). */
async function hwpxText(bytes: Uint8Array): Promise<string> {
  const doc = await openHwpDocument(bytes);
  try {
    return Array.from({ length: 40 }, (_, i) => doc.paraText(0, i) ?? "").join("").replace(/\s+/g, "");
  } finally {
    doc.free();
  }
}

const issueRows = (n: number) => Array.from({ length: n }, (_, i) => [String(i + 1), `균열 ${i + 1}`, "진행"]);

describe("a part of the form", () => {
  it("writes a five-line value into an HWPX paragraph as one line joined with ' / ' and drops its line layout", () => {
    const out = fillXmlPart(hsection(hp("현장 개요 문단은 여기에 들어갑니다")), hwpx, [{ anchor: "현장 개요 문단은", value: "하나\n둘\n셋\n넷\n다섯\n\n" }]);
    expect(out.replaced).toBe(1);
    expect(texts(out.xml)).toEqual(["하나 / 둘 / 셋 / 넷 / 다섯"]);
    expect(out.xml).not.toContain("linesegarray");
  });

  it("copies the sample row for each of 15 issues and keeps the 합계 row last with its other cells emptied", () => {
    const form = hsection(hp("이슈 현황은 다음과 같습니다") + htable([["번호", "내용", "상태"], ["1", "예시", "[pic]"], ["합계", "1건", "-"]]));
    const out = fillXmlPart(form, hwpx, [{ anchor: "이슈 현황은 다음과", value: "15건", table: { head: ["번호", "내용", "상태"], rows: issueRows(15) } }]);
    const t = texts(out.xml);
    expect(rowsOfTables(out.xml)).toEqual([17]);
    expect(t.slice(0, 4)).toEqual(["15건", "번호", "내용", "상태"]);
    expect(t.slice(-6)).toEqual(["15", "균열 15", "진행", "합계", "", ""]);
    expect(out.xml).toContain('rowCnt="17"');
    expect(out.xml).toContain('rowAddr="16"');
    expect(out.xml).toContain('height="17000"');
    expect(out.xml).not.toContain("<hp:pic");
  });

  it.each([
    [25, [11, 11, 6]],
    [8, [9]],
  ])("spreads %i rows over a table continued in three tables of 10 sample rows", (count, rows) => {
    const sheet = htable([["번호", "내용", "상태"], ...issueRows(10).map(() => ["", "", ""])]);
    const form = hsection(hp("이슈 목록은 아래 표와 같습니다") + sheet + hp("", true) + sheet + hp("", true) + sheet + hp("끝"));
    const out = fillXmlPart(form, hwpx, [{ anchor: "이슈 목록은 아래 표", value: "", table: { head: ["번호", "내용", "상태"], rows: issueRows(count) } }]);
    expect(rowsOfTables(out.xml)).toEqual(rows);
    expect(texts(out.xml).at(-1)).toBe("끝");
  });

  it.each([
    { rows: 3, captions: ["1층 전경", "2층 전경", "옥상 전경"], marks: ["0", "2"] },
    { rows: 1, captions: ["1층 전경"], marks: ["0"] },
  ])("gives each of $rows rows a caption and picture of a picture series, copying or dropping blocks", ({ rows, captions, marks }) => {
    const picture = (id: number) => `<hp:p paraPrIDRef="0"><hp:run><hp:pic id="${id}"><hp:curSz width="20000" height="15000"/><hc:img binaryItemIDRef="image1"/></hp:pic></hp:run></hp:p>`;
    const xml = hsection(hp("현장 전경 사진 안내문") + picture(1) + htable([["사진 설명"]], 1) + picture(2) + htable([["사진 설명"]], 2) + hp("끝 문단"));
    const photo = { bytes: PNG_1x1, format: "png" as const, width: 4, height: 3 };
    const series = [["1층 전경"], ["2층 전경"], ["옥상 전경"]].slice(0, rows);
    const out = fillXmlPart(xml, hwpx, [{ anchor: "현장 전경 사진 안내문", value: "전경", table: { head: ["설명"], rows: series }, photos: series.map((_, i) => (i === 1 ? null : photo)) }]);
    expect(out.replaced).toBe(1);
    expect(texts(out.xml)).toEqual(["전경", ...captions, "끝 문단"]);
    expect([...out.xml.matchAll(/nv-photo="(\d+)"/g)].map((m) => m[1])).toEqual(marks);
    expect(out.xml.match(/<hp:pic /g)).toHaveLength(marks.length);
  });

  it("tells a DOCX sheet's left and right blocks apart by their half of the row and adds a sheet for a seventh photo", () => {
    const sheetRows: string[][] = [];
    for (let r = 0; r < 3; r++) sheetRows.push(["[pic]", "[pic]"], ["내 용", "", "내 용", ""], ["조사번호", "", "조사번호", ""], ["위 치", "", "위 치", ""]);
    const xml = `<w:document ${W}><w:body>${wp("사진첩 안내 문단입니다")}${wtable(sheetRows)}${wp("4. 결론")}</w:body></w:document>`;
    const rows = Array.from({ length: 7 }, (_, i) => ["내 용", `균열 ${i + 1}`, "조사번호", String(i + 1), "", `위치 ${i + 1}`]);
    const photo = { bytes: PNG_1x1, format: "png" as const, width: 1, height: 1 };
    const out = fillXmlPart(xml, PROFILES.docx, [{ anchor: "사진첩 안내 문단입니다", value: "사진 7매", table: { head: ["내 용", "", "조사번호", "", "사진", "위 치"], rows }, photos: rows.map(() => photo) }]);
    const words = [...out.xml.matchAll(/<w:t(?: [^>]*)?>([^<]*)<\/w:t>|<w:t(?: [^>]*)?\/>/g)].map((m) => m[1] ?? "");
    expect(out.xml.match(/<w:tbl[ >]/g)).toHaveLength(2);
    expect(words.filter((_, i) => words[i - 1] === "조사번호")).toEqual(["1", "2", "3", "4", "5", "6", "7", "", "", "", "", ""]);
    expect(words.filter((_, i) => words[i - 1] === "위 치").slice(0, 2)).toEqual(["위치 1", "위치 2"]);
    expect(out.xml.match(/nv-photo/g)).toHaveLength(7);
  });

  it("fills a label line after its colon and leaves a longer word ending in the label alone", () => {
    const form = hsection(hp("소공사명 : 미정") + hp("공사명 : 미정") + hp("     이어진 옛 값") + hp("(1) 다음 항목"));
    const out = fillXmlPart(form, hwpx, [{ anchor: "공사명", value: "노르베인 신축", overwrite: true }]);
    expect(texts(out.xml)).toEqual(["소공사명 : 미정", "공사명 : 노르베인 신축", "(1) 다음 항목"]);
  });

  it("writes a label cell's partner only when empty, unless the item overwrites", () => {
    const form = hsection(htable([["공사명", ""], ["현장", "서울"]]));
    const out = fillXmlPart(form, hwpx, [{ anchor: "공사명", value: "신축" }, { anchor: "현장", value: "부산" }]);
    expect(texts(out.xml)).toEqual(["공사명", "신축", "현장", "서울"]);
    expect(out.replaced).toBe(1);
    expect(texts(fillXmlPart(form.replace("서울", "서울"), hwpx, [{ anchor: "현장", value: "부산", overwrite: true }]).xml)).toContain("부산");
  });

  it("gives an unparsable part back unchanged and applies paragraph edits by their original text", () => {
    expect(fillXmlPart("<hs:sec", hwpx, [{ anchor: "아무거나", value: "x" }])).toEqual({ xml: "<hs:sec", replaced: 0, removed: 0 });
    const edited = applyParagraphEdits(hsection(hp("원래  문단") + hp("다른 문단")), hwpx, [{ orig: "원래 문단", text: "고친\n문단" }, { orig: "없는 문단", text: "x" }]);
    expect(edited.applied).toBe(1);
    expect(texts(edited.xml)).toEqual(["고친 문단", "다른 문단"]);
  });
});

// LibreOffice may take its whole two minutes to convert on a busy machine.
describe("a whole package", { timeout: 150_000 }, () => {
  const titles = ["개요", "이슈 현황", "미결 RFI", "사진", "결론"];
  const chapters = hsection(
    hp("1. 개요") + hp("개요 본문입니다") +
    hp("2. 이슈 현황") + hp("이슈 현황 표 안내문") + htable([["번호", "내용", "상태"], ["1", "예", "[pic]"]]) +
    hp("3. 미결 RFI") + hp("기한이 지난 RFI 목록입니다") + htable([["번호", "제목"], ["1", "예"]]) +
    hp("4. 사진") + hp("5. 결론") + hp("결론 본문입니다"),
  );

  it("cuts chapter 3 out up to chapter 4, renumbers 4 and 5 as 3 and 4, and writes a sound HWPX", async () => {
    const items: FillItem[] = [
      { anchor: "기한이 지난 RFI 목록입니다", remove: true, headingText: "미결 RFI" },
      { anchor: "이슈 현황 표 안내문", value: "2건", table: { head: ["번호", "내용", "상태"], rows: issueRows(2) }, photos: [{ bytes: PNG_1x1, format: "png", width: 400, height: 300 }, null] },
    ];
    const result = await fillPackage(b64(hwpxPackage(chapters)), "hwpx", items, { sectionTitles: titles });
    expect(result).toMatchObject({ replaced: 2, total: 2, paraEditsApplied: 0 });
    expect(result.blob.type).toBe("application/hwp+zip");
    const bytes = await bytesOf(result.blob);
    const files = unzipSync(bytes);
    expect(Object.keys(files)[0]).toBe("mimetype");
    expect(new TextDecoder().decode(bytes.subarray(30, 38))).toBe("mimetype");
    expect(bytes[8]).toBe(0); // stored
    expect(Object.keys(files).some((n) => n.startsWith("Preview/"))).toBe(false);
    const section = xmlText(files, "Contents/section0.xml");
    expect(texts(section).filter((t) => /^\d\./.test(t!))).toEqual(["1. 개요", "2. 이슈 현황", "3. 사진", "4. 결론"]);
    expect(section).not.toContain("RFI");
    expect(section).not.toContain("nv-photo");
    const hpf = xmlText(files, "Contents/content.hpf");
    expect(hpf).toContain('href="BinData/image2.png"');
    expect(hpf).not.toContain("Preview/");
    expect(files["BinData/image2.png"]).toEqual(PNG_1x1);
    expect(section).toContain('binaryItemIDRef="image2"');
    expect(section).toMatch(/<hp:curSz width="20000" height="15000"\/>/);
    execFileSync("xmllint", ["--noout", "-"], { input: section });
    const doc = await openHwpDocument(bytes);
    try {
      expect(doc.pageCount).toBeGreaterThan(0);
      const paragraphs = Array.from({ length: 40 }, (_, i) => doc.paraText(0, i)).filter((t): t is string => t !== null);
      expect(paragraphs).toContain("3. 사진");
    } finally {
      doc.free();
    }
  });

  it("lays 14 survey photos out as sheets of 6, 6 and 2 with the empty blocks struck out, and gives a further area its own heading and sheet", async () => {
    const sheetRows: string[][] = [];
    for (let r = 0; r < 3; r++) sheetRows.push(["[pic]", "[pic]"], ["내 용", "", "내 용", ""], ["조사번호", "", "조사번호", ""], ["위 치", "", "위 치", ""]);
    // The right photo cell spans the two right columns, as a real sheet does.
    const sheet = [0, 4, 8].reduce((xml, r) => xml.replace(`colAddr="1" rowAddr="${r}"`, `colAddr="2" rowAddr="${r}"`), htable(sheetRows));
    const section = hsection(hp("3. 조사 사진") + hp("사진첩 안내 문단입니다") + hp("■ 구역") + sheet + hp("4. 결론"));
    const entry = (n: number) => ["내 용", `기둥 균열 ${n}`, "조사번호", String(n), "", `위치 ${n}`];
    const photo = { bytes: PNG_1x1, format: "png" as const, width: 40, height: 30 };
    const rows = [["■ 지하1층"], ...Array.from({ length: 14 }, (_, i) => entry(i + 1)), ["■ 지붕층"], entry(15)];
    const photos = rows.map((row, i) => (row.length === 1 || i === 3 ? null : photo));
    const slash = '<hh:borderFill id="9"><hh:slash type="CENTER" Crooked="0" isCounter="0"/></hh:borderFill>';
    const result = await fillPackage(b64(hwpxPackage(section, slash)), "hwpx", [
      { anchor: "사진첩 안내 문단입니다", value: "사진 14매", table: { head: ["내 용", "", "조사번호", "", "사진", "위 치"], rows }, photos },
    ], { sectionTitles: ["조사 사진", "결론"] });
    const files = unzipSync(await bytesOf(result.blob));
    const xml = xmlText(files, "Contents/section0.xml");
    expect(rowsOfTables(xml)).toEqual([12, 12, 12, 12]);
    const words = texts(xml);
    expect(words.filter((t) => t.startsWith("■") || /^\d\./.test(t))).toEqual(["3. 조사 사진", "■ 지하1층", "■ 지붕층", "4. 결론"]);
    const numbers = words.filter((t, i) => words[i - 1] === "조사번호");
    expect(numbers).toEqual([...Array.from({ length: 14 }, (_, i) => String(i + 1)), "", "", "", "", "15", "", "", "", "", ""]);
    expect(words).toContain("기둥 균열 14");
    expect(words).toContain("위치 15");
    // Empty blocks: 4 on the third sheet, 5 on the roof's.
    expect(xml.match(/borderFillIDRef="9"/g)).toHaveLength(9);
    expect(xml.match(/<hp:pic /g)).toHaveLength(14);
    expect(xml).not.toContain("nv-photo");
    expect(xml).toMatch(/pageBreak="1"><hp:run charPrIDRef="0"><hp:t>■ 지붕층/);
    execFileSync("xmllint", ["--noout", "-"], { input: xml });
    expect(Object.keys(files).filter((n) => n.startsWith("BinData/"))).toHaveLength(15);
  });

  it("puts images saved into the editor's slots into the pictures the engine names, cells of one table told apart", async () => {
    const form = new Uint8Array(readFileSync(resolve(import.meta.dirname, "../../../engines/hwp/testdata/photo_sheet.hwpx")));
    const section = new XmlDomParser().parseFromString(xmlText(unzipSync(form), "Contents/section0.xml"), "text/xml").documentElement as unknown as Element;
    const doc = await openHwpDocument(form);
    const slots = [0, 1, 2].flatMap((page) => doc.pageImageSlots(page));
    doc.free();
    const keys = slots.map(imageSlotKey);
    expect(new Set(keys).size).toBe(18);
    expect(new Set(keys.map((k) => slotPicture(section, parseImageSlotKey(k)!))).size).toBe(18);
    expect(keys.map((k) => slotPicture(section, parseImageSlotKey(k)!)).every(Boolean)).toBe(true);
    const jpeg = { bytes: new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 0x10, 0xff, 0xd9]), format: "jpeg" as const, width: 800, height: 600 };
    const result = await fillPackage(b64(form), "hwpx", [], {
      slotPhotos: [{ key: keys[1]!, photo: jpeg }, { key: keys[6]!, photo: jpeg }, { key: "0:2:0:0.99.0", photo: jpeg }, { key: "nonsense", photo: jpeg }],
    });
    const out = await bytesOf(result.blob);
    const files = unzipSync(out);
    const xml = xmlText(files, "Contents/section0.xml");
    expect(xml).not.toContain("nv-photo");
    const added = Object.keys(files).filter((n) => n.endsWith(".jpg")).map((n) => n.slice("BinData/".length, -".jpg".length));
    expect(added).toHaveLength(2);
    for (const id of added) expect(xml.split(`binaryItemIDRef="${id}"`)).toHaveLength(2);
    execFileSync("xmllint", ["--noout", "-"], { input: xml });
    const reopened = await openHwpDocument(out);
    try {
      const jpegs = (page: number) => (reopened.renderPageSvg(page).match(/data:image\/jpeg;base64,\/9j\/4AAQ\/9k=/g) ?? []).length;
      expect([jpegs(0), jpegs(1), jpegs(2)]).toEqual([1, 1, 0]);
      expect(reopened.pageImageSlots(0)).toHaveLength(6);
    } finally {
      reopened.free();
    }
  });

  it("fills a DOCX body and header, places a photo with its own relationship, and LibreOffice reads it", async () => {
    const body = wp("1. 개요") + wp("공사명 : 미정") + wp("소공사명 : 미정") + wp("2. 이슈 현황") + wp("이슈 현황 표 안내문") +
      wtable([["번호", "내용", "사진"], ["1", "예", "[pic]"], ["합계", "x", ""]]) + `<w:p>${wdrawing(7)}</w:p>` + wp("5. 결론") + wp("결론 본문입니다 길게");
    const header = wtable([["공사명", ""]]);
    const photo = { bytes: PNG_1x1, format: "png" as const, width: 300, height: 300 };
    const items: FillItem[] = [
      { anchor: "공사명", value: "노르베인 신축공사", overwrite: true },
      { anchor: "이슈 현황 표 안내문", value: "이슈 3건\n미결 1건", table: { head: ["번호", "내용", "사진"], rows: issueRows(3) }, photos: [photo, null, photo] },
      { anchor: "결론 본문입니다", value: "공정은 계획대로" },
    ];
    const result = await fillPackage(b64(docxPackage(body, header)), "docx", items, { sectionTitles: titles, paraEdits: [{ orig: "1. 개요", text: "1. 사업 개요" }] });
    expect(result).toMatchObject({ replaced: 3, total: 3, paraEditsApplied: 1 });
    const files = unzipSync(await bytesOf(result.blob));
    const document = xmlText(files, "word/document.xml");
    const rels = xmlText(files, "word/_rels/document.xml.rels");
    expect(rels).toContain('Id="rId6"');
    expect(rels).toContain('Target="media/nvphoto_1_rId6.png"');
    expect(rels).toContain('Target="media/nvphoto_2_rId7.png"');
    expect(Object.keys(files).filter((n) => n.startsWith("word/media/nvphoto_"))).toHaveLength(2);
    expect(xmlText(files, "[Content_Types].xml")).toContain('Extension="png"');
    const ids = [...document.matchAll(/<wp:docPr id="(\d+)"/g)].map((m) => m[1]);
    expect(new Set(ids).size).toBe(ids.length);
    expect(document).toMatch(/<wp:extent cx="1200000" cy="1200000"\/>/);
    expect(document).not.toContain("nv-photo");
    const text = await pdfText(await bytesOf(result.blob), "filled.docx");
    for (const want of ["1.사업개요", "공사명:노르베인신축공사", "소공사명:미정", "이슈3건미결1건", "균열3", "합계", "공정은계획대로"]) expect(text).toContain(want);
    expect(text.match(/노르베인신축공사/g)?.length).toBe(2);
  });

  it("fills a one-slide PPTX with a line per run and LibreOffice reads it", async () => {
    const slide = pshape(2, 400000, ["주간 공정 요약 문단입니다", "다음 문단"]);
    const result = await fillPackage(b64(pptxPackage(slide)), "pptx", [{ anchor: "주간 공정 요약 문단", value: "골조 3층 완료\n설비 착수" }]);
    expect(result.replaced).toBe(1);
    expect(result.blob.type).toBe("application/vnd.openxmlformats-officedocument.presentationml.presentation");
    const text = await pdfText(await bytesOf(result.blob), "filled.pptx");
    expect(text).toContain("골조3층완료설비착수다음문단");
  });

  it.each([
    ["docx", (lines: string[]) => docxPackage(lines.map(wp).join(""), "")],
    ["hwpx", (lines: string[]) => hwpxPackage(hsection(lines.map((l) => hp(l)).join("")))],
    ["pptx", (lines: string[]) => pptxPackage(pshape(2, 400000, lines))],
  ] as const)("keeps the label of a %s line a section was recognised from and writes the value after it", async (format, make) => {
    const form = make(["현장명 : 서울 마곡 제3현장", "작성자 : 홍길동 과장", "비고 없음"]);
    const result = await fillPackage(b64(form), format, [
      { anchor: "현장명 : 서울 마곡 제3현장", value: "판교 제2테크노밸리 A블록" },
      // A value that names its label itself replaces the whole line.
      { anchor: "작성자 : 홍길동 과장", value: "작성자 : 김현장 대리" },
    ]);
    expect(result.replaced).toBe(2);
    const text = format === "hwpx" ? await hwpxText(await bytesOf(result.blob)) : await pdfText(await bytesOf(result.blob), `label.${format}`);
    for (const want of ["현장명:판교제2테크노밸리A블록", "작성자:김현장대리", "비고없음"]) expect(text).toContain(want);
    expect(text).not.toContain("서울마곡");
    expect(text).not.toContain("작성자:작성자");
  });

  it("refuses a package that inflates beyond its caps", async () => {
    const bomb = zipSync({ "word/document.xml": [new Uint8Array(80 * 2 ** 20), { level: 9 }], "a.txt": strToU8("x") });
    await expect(fillPackage(b64(bomb), "docx", [])).rejects.toThrow(/inflates beyond/);
  });
});
