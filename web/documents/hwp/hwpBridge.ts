// The HWP bridge: a document handle over the HWP/HWPX engine for the report templates and
// their fill engine. Reading operations never throw: a failure gives the stated fallback.
// Rendering, export and opening do throw, with the engine's message.
import { retryChunkImport } from "../../core/chunkImport";
import { onDemand } from "../loadEngine";
import type { HwpEngine, ParaPath } from "./engine";

export interface HwpTextRun {
  secIdx: number;
  paraIdx: number;
  x: number;
  y: number;
  w?: number;
  h?: number;
  text?: string;
  cellPath?: number[][];
}

export interface HwpImageSlot {
  sec: number;
  parentPara: number;
  cellPath: number[][];
  controlIdx: number;
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface HwpTableCell {
  row: number;
  col: number;
  cellIdx: number;
}

export interface HwpPageTable {
  sec: number;
  para: number;
  controlIdx: number;
  stableIndex: number;
  rowCount: number;
  colCount: number;
  cells: HwpTableCell[];
}

export interface HwpDocument {
  readonly pageCount: number;
  readonly sectionCount: number;
  renderPageSvg(page: number): string;
  paraText(section: number, paragraph: number, limit?: number): string | null;
  /** A section's paragraphs in order, read from the engine in runs as they are taken; a failed read ends them. */
  sectionParaTexts(section: number, limit?: number): Iterable<string>;
  pageOfPara(section: number, paragraph: number): number | null;
  pageTextRuns(page: number): HwpTextRun[];
  pageImageSlots(page: number): HwpImageSlot[];
  pageTables(page: number): HwpPageTable[];
  cellText(table: HwpPageTable, cellIndex: number): string;
  replaceCellText(table: HwpPageTable, cellIndex: number, text: string): boolean;
  assignPicture(slot: HwpImageSlot, bytes: Uint8Array, width: number, height: number, format: string): boolean;
  replaceParaText(section: number, paragraph: number, text: string): boolean;
  exportHwpx(): Uint8Array;
  exportHwp(): Uint8Array;
  free(): void;
}

export const PARA_TEXT_LIMIT = 4000;
// Paragraphs per engine read: one call and one decode for the run, and a caller that stops
// early reads at most one run more than it takes.
export const PARA_RUN = 256;
const CELL_PARAGRAPHS = 32;
const CELL_PARAGRAPH_CHARS = 2000;
// What a replacement deletes before it inserts.
const REPLACED_CHARS = 100_000;

interface LayoutControl {
  type?: string;
  cellPath?: number[][];
  [key: string]: unknown;
}

interface PageLayoutJson {
  runs?: HwpTextRun[];
  controls?: LayoutControl[];
}

const numberOr0 = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) ? value : 0);

function guarded<T>(fallback: T, run: () => T): T {
  try {
    return run();
  } catch {
    return fallback;
  }
}

function cellPathOf(table: HwpPageTable, cellIndex: number, paragraph: number): ParaPath {
  return [table.sec, table.para, table.controlIdx, cellIndex, paragraph];
}

function slotPath(slot: HwpImageSlot): ParaPath {
  return [slot.sec, slot.parentPara, ...slot.cellPath.flat()];
}

/** Opens documents with the engine the loader gives; the engine is loaded once and shared. */
export function createHwpBridge(loadEngine: () => Promise<HwpEngine>): (bytes: Uint8Array) => Promise<HwpDocument> {
  return async (bytes) => {
    const engine = await loadEngine();
    const doc = engine.open(bytes);
    let freed = false;

    const layout = (page: number): PageLayoutJson => {
      const json = engine.pageLayout(doc, page);
      return json ? (JSON.parse(json) as PageLayoutJson) : {};
    };
    const replaceText = (path: ParaPath, text: string): boolean => {
      const current = engine.paraText(doc, path, REPLACED_CHARS);
      if (current === null) return false;
      // The new text goes in before the old comes out, so a refused step leaves the paragraph as it was.
      if (text.length > 0 && !engine.insertText(doc, path, 0, text)) return false;
      if (current.length === 0 || engine.deleteText(doc, path, text.length, current.length)) return true;
      if (text.length > 0) engine.deleteText(doc, path, 0, text.length);
      return false;
    };

    const handle: HwpDocument = {
      get pageCount() {
        return engine.pageCount(doc);
      },
      get sectionCount() {
        return engine.sectionCount(doc);
      },
      renderPageSvg: (page) => engine.renderPageSvg(doc, page),
      paraText: (section, paragraph, limit = PARA_TEXT_LIMIT) =>
        guarded(null, () => engine.paraText(doc, [section, paragraph], limit)),
      *sectionParaTexts(section, limit = PARA_TEXT_LIMIT) {
        for (let first = 0; ; first += PARA_RUN) {
          const texts = guarded<string[]>([], () => engine.paraTexts(doc, [section, first], PARA_RUN, limit));
          yield* texts;
          if (texts.length < PARA_RUN) return;
        }
      },
      pageOfPara: (section, paragraph) =>
        guarded(null, () => {
          const answer = JSON.parse(engine.pageOfPara(doc, section, paragraph)) as { ok?: unknown; page?: unknown };
          return answer.ok === true && typeof answer.page === "number" ? answer.page : null;
        }),
      pageTextRuns: (page) => guarded([], () => layout(page).runs ?? []),
      pageImageSlots: (page) =>
        guarded([], () =>
          (layout(page).controls ?? [])
            .filter((c) => c.type === "image" && Array.isArray(c.cellPath))
            .map((c) => ({
              sec: numberOr0(c.sec),
              parentPara: numberOr0(c.parentPara),
              cellPath: c.cellPath!,
              controlIdx: numberOr0(c.controlIdx),
              x: numberOr0(c.x),
              y: numberOr0(c.y),
              w: numberOr0(c.w),
              h: numberOr0(c.h),
            }))
            .sort((a, b) => a.y - b.y || a.x - b.x),
        ),
      pageTables: (page) =>
        guarded([], () =>
          (layout(page).controls ?? [])
            .filter((c) => c.type === "table" && c.cellPath === undefined)
            .map((c) => ({
              sec: numberOr0(c.sec),
              para: numberOr0(c.para),
              controlIdx: numberOr0(c.controlIdx),
              stableIndex: typeof c.stableIndex === "number" ? c.stableIndex : -1,
              rowCount: numberOr0(c.rowCount),
              colCount: numberOr0(c.colCount),
              cells: Array.isArray(c.cells)
                ? (c.cells as Record<string, unknown>[]).map((cell) => ({
                    row: numberOr0(cell.row),
                    col: numberOr0(cell.col),
                    cellIdx: numberOr0(cell.cellIdx),
                  }))
                : [],
            })),
        ),
      cellText: (table, cellIndex) =>
        guarded<string[]>([], () => engine.paraTexts(doc, cellPathOf(table, cellIndex, 0), CELL_PARAGRAPHS, CELL_PARAGRAPH_CHARS))
          .map((text) => text.trim())
          .filter(Boolean)
          .join(" "),
      replaceCellText: (table, cellIndex, text) =>
        guarded(false, () => {
          const path = cellPathOf(table, cellIndex, 0);
          return engine.listParaCount(doc, path) === 1 && replaceText(path, text);
        }),
      assignPicture: (slot, bytes, width, height, format) =>
        guarded(false, () => engine.assignPicture(doc, slotPath(slot), slot.controlIdx, bytes, width, height, format)),
      replaceParaText: (section, paragraph, text) => guarded(false, () => replaceText([section, paragraph], text)),
      exportHwpx: () => engine.exportDocument(doc, "hwpx"),
      exportHwp: () => engine.exportDocument(doc, "hwp"),
      free() {
        if (freed) return;
        freed = true;
        engine.close(doc);
      },
    };
    return handle;
  };
}

// A failed load is forgotten, so a later document tries again once the network is back.
const loadHwpEngine: () => Promise<HwpEngine> = onDemand(() =>
  retryChunkImport(() => import("./hwpEngineWasm")).then((module) => module.loadWasmHwpEngine()),
);

export const openHwpDocument: (bytes: Uint8Array) => Promise<HwpDocument> = createHwpBridge(loadHwpEngine);
