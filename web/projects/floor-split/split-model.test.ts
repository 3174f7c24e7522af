import { describe, expect, it } from "vitest";
import { floorCodeList, floorLabelEn, floorLabelKo } from "../floors";
import { PDFDocument } from "pdf-lib";
import {
  applyAiAnswer,
  canSubmitSplit,
  floorByIndex,
  initialSplitPages,
  isReferencePressed,
  markReference,
  pageBadge,
  splitBaseName,
  splitFileNames,
  toggleFloor,
} from "./split-model";
import { splitPdfPages } from "./split-pdf";

describe("floor labels and lists", () => {
  it.each([
    ["B2", "지하 2층", "B2"],
    ["12F", "지상 12층", "12F"],
    ["RF", "지붕층", "Roof"],
    ["PH", "옥탑층", "Penthouse"],
    ["A동", "A동", "A동"],
    ["B7", "B7", "B7"],
  ])("%s reads %s / %s", (code, ko, en) => {
    expect([floorLabelKo(code), floorLabelEn(code)]).toEqual([ko, en]);
  });

  it("lists basements down from B5, floors up to the clamped highest, then RF and PH", () => {
    expect(floorCodeList(3)).toEqual(["B5", "B4", "B3", "B2", "B1", "1F", "2F", "3F", "RF", "PH"]);
    expect(floorCodeList(0).slice(5)).toEqual(["1F", "RF", "PH"]);
    expect(floorCodeList(99)).toHaveLength(5 + 60 + 2);
  });
});

describe("split pages", () => {
  it("pads page numbers to the count's digits and names the base without .pdf", () => {
    expect(splitBaseName(" 설계도.PDF")).toBe("설계도");
    expect(splitBaseName(".pdf")).toBe("drawing");
    const titles = initialSplitPages(12, (n) => `평면도 ${n}`).map((p) => p.title);
    expect([titles[0], titles[11]]).toEqual(["평면도 01", "평면도 12"]);
  });

  it("numbers repeated names ignoring case and cleans unsafe characters", () => {
    expect(splitFileNames(["평면도", "평면도", "Plan", "plan", "a/b:c*", "  ", "x\u0001y"])).toEqual([
      "평면도.pdf", "평면도 (2).pdf", "Plan.pdf", "plan (2).pdf", "a b c.pdf", "drawing.pdf", "x y.pdf",
    ]);
  });

  it("takes AI floors only for floor plans, keeps pages unconfirmed, spares confirmed ones and caps the steppers", () => {
    const [first, second, third] = initialSplitPages(3, (n) => `p${n}`);
    const confirmed = toggleFloor(third!, "2F");
    const { pages, steppers } = applyAiAnswer(
      [first!, second!, confirmed],
      [
        { index: 0, title: " 단면도 ", floors: ["3F"], kind: "section", confidence: 0.9 },
        { index: 1, title: "", floors: ["B7", "지하3층", "12층"], kind: "floor_plan", confidence: 0.4 },
        { index: 2, title: "바뀜", floors: ["9F"], kind: "floor_plan" },
      ],
      { basements: 1, above: 4 },
    );
    expect(pages[0]).toMatchObject({ title: "단면도", floors: [], confirmed: false });
    expect(pageBadge(pages[0]!)).toBe("aiSuggested");
    expect(isReferencePressed(pages[0]!)).toBe(true);
    expect(pages[1]).toMatchObject({ title: "p2", floors: ["B3", "12F"], confirmed: false });
    expect(pageBadge(pages[1]!)).toBe("aiLow");
    expect(pages[2]).toEqual(confirmed);
    expect(steppers).toEqual({ basements: 3, above: 12 });
  });

  it("submits only when every page is confirmed with a title", () => {
    const pages = initialSplitPages(2, (n) => `p${n}`);
    expect(canSubmitSplit(pages)).toBe(false);
    const done = [toggleFloor(toggleFloor(pages[0]!, "2F"), "B1"), markReference(pages[1]!)];
    expect(canSubmitSplit(done)).toBe(true);
    expect(floorByIndex(done)).toEqual({ 0: "B1,2F", 1: null });
    expect(canSubmitSplit([{ ...done[0]!, title: " " }])).toBe(false);
  });
});

describe("splitPdfPages", () => {
  it("makes one readable single-page PDF per page and refuses an encrypted file", async () => {
    const doc = await PDFDocument.create();
    for (const size of [[100, 200], [300, 150], [50, 50]] as const) doc.addPage([...size]);
    const parts = await splitPdfPages(await doc.save());
    const sizes = await Promise.all(parts.map(async (bytes) => {
      const one = await PDFDocument.load(bytes);
      return [one.getPageCount(), one.getPage(0).getWidth()];
    }));
    expect(sizes).toEqual([[1, 100], [1, 300], [1, 50]]);

    const encrypted = new TextEncoder().encode(
      "%PDF-1.4\n1 0 obj <</Type/Catalog/Pages 2 0 R>> endobj\n2 0 obj <</Type/Pages/Kids[3 0 R]/Count 1>> endobj\n" +
        "3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>> endobj\n4 0 obj <</Filter/Standard/V 1/R 2/O(x)/U(y)/P -4>> endobj\n" +
        "trailer <</Root 1 0 R/Encrypt 4 0 R/Size 5>>\n%%EOF\n",
    );
    await expect(splitPdfPages(encrypted)).rejects.toThrow("encrypted pdf");
  });
});
