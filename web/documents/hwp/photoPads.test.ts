// @vitest-environment node
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { openHwpDocument, type HwpDocument, type HwpImageSlot, type HwpTextRun } from "./hwpBridge";
import { detectPhotoPads, groupPadPages } from "./photoPads";

const slot = (y: number, x = 0): HwpImageSlot => ({ sec: 0, parentPara: 0, cellPath: [], controlIdx: 0, x, y, w: 10, h: 10 });
const run = (paraIdx: number, y: number): HwpTextRun => ({ secIdx: 0, paraIdx, x: 0, y });

/** Pages of slots and text runs, paragraph texts by index. */
function fakeDocument(pages: { slots: number[]; runs: HwpTextRun[] }[], texts: Record<number, string>): HwpDocument {
  return {
    pageCount: pages.length,
    pageImageSlots: (page: number) => pages[page]!.slots.map((y) => slot(y)),
    pageTextRuns: (page: number) => pages[page]!.runs,
    paraText: (_section: number, para: number, limit = 4000) => texts[para]?.slice(0, limit) ?? null,
  } as unknown as HwpDocument;
}

describe("photo pads", () => {
  it("groups pages with at least two slots into runs that a thinner page ends", () => {
    expect(groupPadPages([0, 2, 3, 1, 4, 4])).toEqual([
      { start: 1, end: 2, slots: 5 },
      { start: 4, end: 5, slots: 8 },
    ]);
    expect(groupPadPages([1, 1], 1)).toEqual([{ start: 0, end: 1, slots: 2 }]);
  });

  it("titles a run by the last text above its first slot, else the first text, looking back up to three pages", () => {
    const doc = fakeDocument(
      [
        { slots: [], runs: [run(1, 5)] },
        { slots: [], runs: [] },
        { slots: [], runs: [] },
        { slots: [], runs: [] },
        { slots: [300, 100], runs: [run(3, 400), run(2, 50), run(4, 90), run(9, 80)] },
        { slots: [100, 200], runs: [] },
        { slots: [], runs: [] },
        { slots: [], runs: [] },
        { slots: [], runs: [] },
        { slots: [], runs: [] },
        { slots: [50, 60], runs: [] },
        { slots: [50, 60], runs: [] },
      ],
      { 1: "너무 멀리 있는 제목", 2: "1층 현장 사진", 3: "아래쪽 메모 글", 4: "짧음", 9: "x".repeat(200) },
    );
    const pads = detectPhotoPads(doc, { id: "part-1", name: "공사일보", format: "hwp" });
    // Page 5's run: the slot at y 100 is the first; "x…" (y 80) is the last candidate above it.
    expect(pads).toEqual([
      { title: "공사일보 사진 대지 (p5–6)", excerpt: "x".repeat(80), partId: "part-1", partFormat: "hwp", pageStart: 4, pageEnd: 5, slots: 4 },
    ]);
  });

  it("finds the one pad of our photo sheet", async () => {
    for (const name of ["photo_sheet.hwp", "photo_sheet.hwpx"]) {
      const doc = await openHwpDocument(new Uint8Array(readFileSync(resolve(import.meta.dirname, "../../../engines/hwp/testdata", name))));
      try {
        expect(detectPhotoPads(doc, { id: "p", name: "사진대지" })).toEqual([
          expect.objectContaining({ title: "사진대지 사진 대지 (p1–3)", excerpt: "현장 사진 대지 1", pageStart: 0, pageEnd: 2, slots: 18, partFormat: null }),
        ]);
      } finally {
        doc.free();
      }
    }
  });
});
