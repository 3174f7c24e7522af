import { describe, expect, it } from "vitest";
import type { HwpDocument, HwpTextRun } from "../../documents/hwp/hwpBridge";
import type { DecodedImage, PhotoPlatform } from "../../workflows/issues/photo-prepare";
import { listParagraphs } from "../fill/locate";
import type { FilledSection } from "../sections/types";
import type { TemplateSection } from "../templates/types";
import { carriesScript, paragraphAt, paragraphBox, svgPageSize, zoomBy } from "./highlights";
import { locateTargets, paneTargets } from "./locations";
import { applyPaneParagraphEdits } from "./paraEdits";
import { slotImage } from "./slotImage";
import { pageStops, STOP_TEXT_MAX } from "./stops";

/** A one-section document over a list of paragraphs, each on the page given beside it. */
function fakeDoc(texts: string[], pages: number[] = []): HwpDocument & { texts: string[] } {
  const doc = {
    texts,
    sectionCount: 1,
    pageCount: 1,
    paraText: (sec: number, para: number, limit?: number) => (sec === 0 && para < doc.texts.length ? doc.texts[para]!.slice(0, limit) : null),
    sectionParaTexts: (sec: number, limit?: number) => (sec === 0 ? doc.texts : []).map((text) => text.slice(0, limit)),
    replaceParaText: (sec: number, para: number, text: string) => {
      if (sec !== 0 || para >= doc.texts.length) return false;
      doc.texts[para] = text;
      return true;
    },
    pageOfPara: (_sec: number, para: number) => pages[para] ?? 0,
  };
  return doc as unknown as HwpDocument & { texts: string[] };
}

describe("saved paragraph edits in the opened form", () => {
  it("land where they were made, or where their original text now stands, each paragraph once", () => {
    const doc = fakeDoc(["표지", "작성자 홍길동", "  검토자   김철수 ", "비고", "검토자 김철수"]);
    const landed = applyPaneParagraphEdits(doc, listParagraphs(doc), {
      "0:1": { orig: "작성자 홍길동", text: "작성자 이영희" },
      // Saved before the form moved this paragraph down.
      "0:0": { orig: "검토자 김철수", text: "검토자 박민수\n(대리)" },
      "0:2": { orig: "검토자 김철수", text: "두 번째 자리" },
      "0:3": { orig: "지금은 없는 문단", text: "버려짐" },
    });
    expect(doc.texts).toEqual(["표지", "작성자 이영희", "검토자 박민수 (대리)", "비고", "두 번째 자리"]);
    expect([...landed]).toEqual([["0:1", "0:1"], ["0:2", "0:0"], ["0:4", "0:2"]]);
  });
});

const template = (title: string, excerpt: string, partId?: string, kind: TemplateSection["kind"] = "auto"): TemplateSection => ({ title, kind, order: 0, excerpt, ...(partId ? { partId } : {}) });
const filled = (title: string, text: string, extra: Partial<FilledSection> = {}): FilledSection => ({ title, kind: "auto", text, evidence: [], origin: "auto", ...extra });

describe("the sections a part shows", () => {
  it("keeps this part's filled sections with a passage, and reads an album's heading as its value", () => {
    const sections = [
      template("1. 개요", "본 공사는 지하 2층 지상 10층", "p1"),
      template("2. 사진", "현장 사진첩", "p1"),
      template("3. 표지", "표지 문구", "p1", "fixed"),
      template("4. 별지", "별지 내용", "p2"),
      template("5. 빠짐", "조건부 내용", "p1"),
    ];
    const targets = paneTargets(sections, [filled("1. 개요", "\n  첫 줄   입니다\n둘째 줄"), filled("2. 사진", "사진 3장", { anchorText: "가. 현장 사진", confirmed: true }), filled("3. 표지", "x"), filled("4. 별지", "y")], "p1");
    expect(targets).toEqual([
      { title: "1. 개요", state: "draft", passage: "본 공사는 지하 2층 지상 10층", value: "첫 줄 입니다" },
      { title: "2. 사진", state: "confirmed", passage: "현장 사진첩", value: "가. 현장 사진" },
    ]);
    expect(paneTargets([template("A", "가나다라", "p1"), template("B", "마바사아")], [filled("A", ""), filled("B", "값")], "p1")).toEqual([
      { title: "A", state: "empty", passage: "가나다라", value: "" },
    ]);
  });

  it("finds a filled section by its written value, a kept label by its short value, and counts the rest", () => {
    const doc = fakeDoc(["1. 개요", "금주 공정은 계획 대비 95%입니다", "공사명: 노르베인 신축", "특기사항: 해당 없음 (작성 예시)", "이상 없음"], [0, 0, 1, 1, 2]);
    const targets = [
      { title: "개요", state: "draft" as const, passage: "본 공사는 지하 2층 지상 10층 규모로", value: "금주 공정은 계획 대비 95%입니다" },
      { title: "공사명", state: "confirmed" as const, passage: "공사명: 미정", value: "노르베인 신축" },
      { title: "특기", state: "empty" as const, passage: "특기사항: 해당 없음 (작성 예시)", value: "해당 없음" },
      { title: "빠진 곳", state: "draft" as const, passage: "존재하지 않는 문단입니다", value: "없는 값입니다 여덟" },
      { title: "짧은 값", state: "draft" as const, passage: "지워진 예시 문단입니다", value: "이상 없음" },
    ];
    const filledView = locateTargets(doc, listParagraphs(doc), targets, true);
    expect(filledView.located.map(({ title, sec, para, page, kind, written }) => ({ title, sec, para, page, kind, written }))).toEqual([
      { title: "개요", sec: 0, para: 1, page: 0, kind: "exact", written: true },
      { title: "공사명", sec: 0, para: 2, page: 1, kind: "label", written: true },
      { title: "특기", sec: 0, para: 3, page: 1, kind: "exact", written: false },
      { title: "짧은 값", sec: 0, para: 4, page: 2, kind: "exact", written: true },
    ]);
    expect(filledView).toMatchObject({ notFound: ["빠진 곳"], applied: 3, skipped: 1 });
    const blank = locateTargets(doc, listParagraphs(doc), targets, false);
    expect(blank).toMatchObject({ notFound: ["개요", "빠진 곳", "짧은 값"], applied: 0, skipped: 0 });
    expect(blank.located.every((loc) => !loc.written)).toBe(true);
  });
});

describe("highlight places", () => {
  const runs: HwpTextRun[] = [
    { secIdx: 0, paraIdx: 3, x: 100, y: 200, w: 50, h: 12, text: "첫" },
    { secIdx: 0, paraIdx: 3, x: 60, y: 214, w: 30, h: 12, text: "둘" },
    { secIdx: 0, paraIdx: 3, x: 300, y: 400, w: 80, h: 12, text: "칸", cellPath: [[0, 1, 0]] },
    { secIdx: 0, paraIdx: 4, x: 60, y: 240, text: "넓이없음" },
  ];

  it("boxes a paragraph's own runs, leaving runs in its table cells out", () => {
    expect(paragraphBox(runs, 0, 3)).toEqual({ x: 60, y: 200, w: 90, h: 26 });
    expect(paragraphBox(runs, 0, 4)).toEqual({ x: 60, y: 240, w: 56, h: 14 });
    expect(paragraphBox(runs, 1, 3)).toBeNull();
  });

  it.each([
    [120, 205, { sec: 0, para: 3 }],
    [70, 250, { sec: 0, para: 4 }],
    [310, 405, null],
    [5, 5, null],
  ])("picks the paragraph under (%d, %d)", (x, y, want) => {
    expect(paragraphAt(runs, x, y)).toEqual(want);
  });

  it.each([
    ['<svg xmlns="http://www.w3.org/2000/svg" width="595.3" height="841.9">', { width: 595.3, height: 841.9 }],
    ['<svg viewBox="0 0 1123 794"><rect width="5" height="5"/></svg>', { width: 1123, height: 794 }],
    ["<svg><g/></svg>", { width: 794, height: 1123 }],
  ])("reads the page size of %s", (svg, size) => {
    expect(svgPageSize(svg)).toEqual(size);
  });

  it("refuses pages with a script and keeps the zoom between 100 and 220 %", () => {
    expect(carriesScript('<svg><SCRIPT type="text/javascript">x</SCRIPT></svg>')).toBe(true);
    expect(carriesScript("<svg><text>description</text></svg>")).toBe(false);
    expect([zoomBy(135, 1), zoomBy(205, 1), zoomBy(220, 1), zoomBy(115, -1), zoomBy(100, -1)]).toEqual([150, 220, 220, 100, 100]);
  });
});

describe("a page's keyboard stops", () => {
  const long = "가".repeat(STOP_TEXT_MAX + 5);
  const runs: HwpTextRun[] = [
    { secIdx: 0, paraIdx: 0, x: 60, y: 40, w: 80, h: 12, text: "현장  보고서" },
    { secIdx: 0, paraIdx: 1, x: 60, y: 60, w: 80, h: 12, text: "특기사항: 작성 예시" },
    { secIdx: 0, paraIdx: 2, x: 60, y: 80, w: 80, h: 12, text: " " },
    { secIdx: 0, paraIdx: 3, x: 60, y: 100, w: 80, h: 12, text: "작성 " },
    { secIdx: 0, paraIdx: 3, x: 150, y: 100, w: 80, h: 12, text: "부서" },
    { secIdx: 0, paraIdx: 4, x: 60, y: 120, w: 80, h: 12, text: "현장 사진", cellPath: [[0, 0, 1]] },
    { secIdx: 0, paraIdx: 5, x: 60, y: 400, w: 80, h: 12, text: long },
  ];
  const loc = { title: "특기사항", state: "draft", passage: "특기사항: 작성 예시", value: "", sec: 0, para: 1, page: 0, kind: "exact", written: false } as const;
  const slot = (para: number, x: number) => ({ sec: 0, parentPara: para, cellPath: [[0, 0, 0]], controlIdx: 0, x, y: 120, w: 40, h: 40 });
  const order = (paragraphs: boolean) => pageStops(runs, [loc], [slot(4, 200), slot(4, 100)], paragraphs).map((stop) => (stop.kind === "paragraph" ? `${stop.kind} ${stop.text}` : stop.kind === "slot" ? `slot ${stop.box.x}` : `section ${stop.loc.title}`));

  it("walks the page in reading order: a section through its highlight, slots after their paragraph, blank and cell text left out", () => {
    expect(order(true)).toEqual(["paragraph 현장 보고서", "section 특기사항", "paragraph 작성 부서", "slot 100", "slot 200", `paragraph ${"가".repeat(STOP_TEXT_MAX - 1)}…`]);
  });

  it("offers no paragraphs where the page cannot be edited", () => {
    expect(order(false)).toEqual(["section 특기사항", "slot 100", "slot 200"]);
  });
});

describe("an image for a picture slot", () => {
  const platform = (decodes: boolean): PhotoPlatform & { encoded: number[][] } => {
    const encoded: number[][] = [];
    return {
      encoded,
      decode: () => (decodes ? Promise.resolve<DecodedImage>({ width: 800, height: 600, close: () => undefined }) : Promise.reject(new Error("bad"))),
      encodeJpeg: async (_image, width, height) => {
        encoded.push([width, height]);
        return new Blob([new Uint8Array([0xff, 0xd8])], { type: "image/jpeg" });
      },
    };
  };

  it.each([
    ["a PNG is kept", "image/png", true, { format: "png", width: 800, height: 600 }, []],
    ["a WebP is re-encoded as JPEG at its size", "image/webp", true, { format: "jpeg", width: 800, height: 600 }, [[800, 600]]],
    ["an undecodable JPEG fails", "image/jpeg", false, { failure: "decode" }, []],
    ["a TIFF is refused with its type", "image/tiff", true, { failure: "unsupported", type: "image/tiff" }, []],
  ])("%s", async (_case, type, decodes, want, encoded) => {
    const p = platform(decodes);
    const result = await slotImage(new Blob([new Uint8Array([1, 2, 3])], { type }), p);
    expect("image" in result ? { format: result.image.format, width: result.image.width, height: result.image.height } : result).toEqual(want);
    expect(p.encoded).toEqual(encoded);
  });
});
