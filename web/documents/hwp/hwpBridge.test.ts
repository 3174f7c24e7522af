// The bridge's fallbacks and limits over a stand-in engine.
import { describe, expect, it, vi } from "vitest";
import type { HwpEngine } from "./engine";
import { createHwpBridge, PARA_RUN, type HwpPageTable } from "./hwpBridge";

function fakeEngine(overrides: Partial<HwpEngine> = {}): HwpEngine {
  return {
    open: () => 7,
    close: vi.fn(),
    pageCount: () => 3,
    sectionCount: () => 1,
    paraText: () => "text",
    paraTexts: () => ["text"],
    listParaCount: () => 1,
    pageOfPara: () => '{"ok":true,"page":2}',
    pageLayout: () => '{"runs":[],"controls":[]}',
    renderPageSvg: () => "<svg/>",
    deleteText: () => true,
    insertText: () => true,
    assignPicture: () => true,
    exportDocument: () => new Uint8Array([1]),
    exportNotes: () => [],
    ...overrides,
  };
}

const open = (engine: HwpEngine) => createHwpBridge(async () => engine)(new Uint8Array([1, 2]));
const failing = () => {
  throw new Error("engine failed");
};
const table: HwpPageTable = { sec: 0, para: 4, controlIdx: 1, stableIndex: 0, rowCount: 1, colCount: 1, cells: [] };

describe("HWP bridge", () => {
  it("reads page and section counts through to the engine on every access", async () => {
    let pages = 1;
    const doc = await open(fakeEngine({ pageCount: () => pages }));
    expect(doc.pageCount).toBe(1);
    pages = 5;
    expect(doc.pageCount).toBe(5);
  });

  it("turns engine failures into each operation's fallback", async () => {
    const doc = await open(fakeEngine({
      paraText: failing, paraTexts: failing, pageOfPara: failing, pageLayout: failing, listParaCount: failing, assignPicture: failing,
    }));
    expect(doc.paraText(0, 0)).toBeNull();
    expect([...doc.sectionParaTexts(0)]).toEqual([]);
    expect(doc.pageOfPara(0, 0)).toBeNull();
    expect(doc.pageTextRuns(0)).toEqual([]);
    expect(doc.pageImageSlots(0)).toEqual([]);
    expect(doc.pageTables(0)).toEqual([]);
    expect(doc.cellText(table, 0)).toBe("");
    expect(doc.replaceCellText(table, 0, "x")).toBe(false);
    expect(doc.replaceParaText(0, 0, "x")).toBe(false);
    const slot = { sec: 0, parentPara: 1, cellPath: [[0, 0, 0]], controlIdx: 0, x: 0, y: 0, w: 1, h: 1 };
    expect(doc.assignPicture(slot, new Uint8Array(1), 1, 1, "png")).toBe(false);
  });

  // A paragraph held as text; `refuse` names the step the engine turns down.
  function paragraphEngine(refuse?: "insert" | "delete") {
    const state = { text: "공사명" };
    const engine = fakeEngine({
      paraText: () => state.text,
      insertText: (_d, _p, at, added) => refuse !== "insert" && ((state.text = state.text.slice(0, at) + added + state.text.slice(at)), true),
      deleteText: (_d, _p, start, count) => !(refuse === "delete" && start > 0) && ((state.text = state.text.slice(0, start) + state.text.slice(start + count)), true),
    });
    return { engine, state };
  }

  it.each(["insert", "delete"] as const)("leaves a paragraph as it was when the %s is refused", async (refuse) => {
    const { engine, state } = paragraphEngine(refuse);
    expect((await open(engine)).replaceParaText(0, 1, "한빛 타워")).toBe(false);
    expect(state.text).toBe("공사명");
  });

  it("replaces a paragraph's text whole", async () => {
    const { engine, state } = paragraphEngine();
    expect((await open(engine)).replaceParaText(0, 1, "한빛 타워")).toBe(true);
    expect(state.text).toBe("한빛 타워");
  });

  it("lets rendering, exports and opening fail with the engine's message", async () => {
    const doc = await open(fakeEngine({ renderPageSvg: failing, exportDocument: failing }));
    expect(() => doc.renderPageSvg(0)).toThrow("engine failed");
    expect(() => doc.exportHwp()).toThrow("engine failed");
    expect(() => doc.exportHwpx()).toThrow("engine failed");
    await expect(open(fakeEngine({ open: failing }))).rejects.toThrow("engine failed");
  });

  it("takes a page only from an ok answer with a numeric page", async () => {
    for (const [answer, page] of [
      ['{"ok":true,"page":2}', 2], ['{"ok":false,"page":2}', null], ['{"ok":true}', null], ['{"ok":true,"page":"2"}', null],
    ] as const) {
      const doc = await open(fakeEngine({ pageOfPara: () => answer }));
      expect(doc.pageOfPara(0, 3)).toBe(page);
    }
  });

  it("lists image slots in cells top to bottom, then left to right, and tables outside cells", async () => {
    const controls = [
      { type: "image", sec: 0, parentPara: 2, cellPath: [[0, 1, 0]], controlIdx: 0, x: 300, y: 50, w: 10, h: 10 },
      { type: "image", sec: 0, parentPara: 2, cellPath: [[0, 0, 0]], x: 20, y: 50 },
      { type: "image", sec: 0, parentPara: 2, cellPath: [[0, 4, 0]], controlIdx: 0, x: 20, y: 10, w: 5, h: 5 },
      { type: "image", sec: 0, parentPara: 3, controlIdx: 0, x: 0, y: 0 },
      { type: "table", sec: 0, para: 2, controlIdx: 0, stableIndex: 4, rowCount: 2, colCount: 2, cells: [{ row: 1, col: 0, cellIdx: 2 }] },
      { type: "table", sec: 0, para: 2, controlIdx: 0, cellPath: [[0, 1, 0]], rowCount: 1, colCount: 1, cells: [] },
      { type: "table", sec: 0, para: 9, controlIdx: 0, rowCount: 1, colCount: 1 },
    ];
    const doc = await open(fakeEngine({ pageLayout: () => JSON.stringify({ runs: [], controls }) }));
    const slots = doc.pageImageSlots(0);
    expect(slots.map((s) => [s.x, s.y])).toEqual([[20, 10], [20, 50], [300, 50]]);
    expect(slots[1]).toEqual({ sec: 0, parentPara: 2, cellPath: [[0, 0, 0]], controlIdx: 0, x: 20, y: 50, w: 0, h: 0 });
    const tables = doc.pageTables(0);
    expect(tables).toHaveLength(2);
    expect(tables[0]).toEqual({
      sec: 0, para: 2, controlIdx: 0, stableIndex: 4, rowCount: 2, colCount: 2, cells: [{ row: 1, col: 0, cellIdx: 2 }],
    });
    expect(tables[1]!.stableIndex).toBe(-1);
  });

  it("reads a cell's paragraphs in one run of at most 32 of 2000 characters, blank ones left out", async () => {
    const paraTexts = vi.fn(() => ["  첫째 ", "", "셋째"]);
    const doc = await open(fakeEngine({ paraTexts }));
    expect(doc.cellText(table, 5)).toBe("첫째 셋째");
    expect(paraTexts.mock.calls).toEqual([[7, [0, 4, 1, 5, 0], 32, 2000]]);
  });

  it("reads a section in runs until one comes back short, and only as far as the reader takes", async () => {
    const paragraphs = (count: number) => Array.from({ length: count }, (_, i) => (i % 7 === 3 ? "" : `문단 ${i}`));
    for (const count of [0, 5, PARA_RUN, 2 * PARA_RUN + 1]) {
      const all = paragraphs(count);
      const paraTexts = vi.fn((_doc: number, path: readonly number[], run: number, limit: number) =>
        all.slice(path[1], path[1]! + run).map((text) => text.slice(0, limit)));
      const doc = await open(fakeEngine({ paraTexts }));
      expect([...doc.sectionParaTexts(2, 4)], `${count}`).toEqual(all.map((text) => text.slice(0, 4)));
      expect(paraTexts.mock.calls.map((c) => c[1]), `${count}`).toEqual(
        Array.from({ length: Math.floor(count / PARA_RUN) + 1 }, (_, i) => [2, i * PARA_RUN]));
      paraTexts.mockClear();
      for (const _text of doc.sectionParaTexts(2)) break;
      expect(paraTexts).toHaveBeenCalledTimes(1);
    }
  });

  it("rewrites a cell only when it has exactly one paragraph: the new text at the start, then the old one out", async () => {
    const deleteText = vi.fn(() => true);
    const insertText = vi.fn(() => true);
    const paraText = vi.fn(() => "old text");
    let paragraphs = 2;
    const doc = await open(fakeEngine({ listParaCount: () => paragraphs, deleteText, insertText, paraText }));
    expect(doc.replaceCellText(table, 3, "new")).toBe(false);
    expect(deleteText).not.toHaveBeenCalled();
    paragraphs = 1;
    expect(doc.replaceCellText(table, 3, "new")).toBe(true);
    expect(paraText).toHaveBeenLastCalledWith(7, [0, 4, 1, 3, 0], 100_000);
    expect(deleteText).toHaveBeenCalledWith(7, [0, 4, 1, 3, 0], 3, 8);
    expect(insertText).toHaveBeenCalledWith(7, [0, 4, 1, 3, 0], 0, "new");
    expect(doc.replaceParaText(1, 2, "body")).toBe(true);
    expect(insertText).toHaveBeenLastCalledWith(7, [1, 2], 0, "body");
  });

  it("assigns a picture through the slot's path and frees the document once", async () => {
    const assignPicture = vi.fn(() => true);
    const close = vi.fn();
    const doc = await open(fakeEngine({ assignPicture, close }));
    const slot = { sec: 0, parentPara: 6, cellPath: [[0, 9, 0], [1, 2, 0]], controlIdx: 1, x: 0, y: 0, w: 1, h: 1 };
    const bytes = new Uint8Array([9]);
    expect(doc.assignPicture(slot, bytes, 640, 480, "jpg")).toBe(true);
    expect(assignPicture).toHaveBeenCalledWith(7, [0, 6, 0, 9, 0, 1, 2, 0], 1, bytes, 640, 480, "jpg");
    doc.free();
    doc.free();
    expect(close).toHaveBeenCalledTimes(1);
  });
});
