// Where the pane draws on a rendered page: the boxes over a paragraph's text runs, the run
// under a click, the page's size and the zoom steps.
import type { HwpTextRun } from "../../documents/hwp/hwpBridge";
import type { SectionState } from "../sections/fill";
import type { LocationKind } from "../fill/locate";

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

const RUN_HEIGHT = 14;
const runBox = (run: HwpTextRun): Box => {
  const h = run.h && run.h > 0 ? run.h : RUN_HEIGHT;
  return { x: run.x, y: run.y, w: run.w && run.w > 0 ? run.w : Math.max(1, run.text?.length ?? 1) * h, h };
};

/** Runs of a top-level paragraph; runs inside table cells belong to their cell. */
const ofParagraph = (run: HwpTextRun, sec: number, para: number): boolean => run.secIdx === sec && run.paraIdx === para && !run.cellPath?.length;

/** The box around a top-level paragraph's runs on this page, or null. */
export function paragraphBox(runs: readonly HwpTextRun[], sec: number, para: number): Box | null {
  const boxes = runs.filter((r) => ofParagraph(r, sec, para)).map(runBox);
  if (!boxes.length) return null;
  const x = Math.min(...boxes.map((b) => b.x));
  const y = Math.min(...boxes.map((b) => b.y));
  return { x, y, w: Math.max(...boxes.map((b) => b.x + b.w)) - x, h: Math.max(...boxes.map((b) => b.y + b.h)) - y };
}

/** The top-level paragraph whose run lies under the point, or null. */
export function paragraphAt(runs: readonly HwpTextRun[], x: number, y: number): { sec: number; para: number } | null {
  const hit = runs.find((run) => {
    if (run.cellPath?.length) return false;
    const b = runBox(run);
    return x >= b.x && x <= b.x + b.w && y >= b.y && y <= b.y + b.h;
  });
  return hit ? { sec: hit.secIdx, para: hit.paraIdx } : null;
}

export type HighlightTone = "ok" | "draft" | "empty" | "loose";

export const highlightTone = (state: SectionState, kind: LocationKind): HighlightTone =>
  kind === "loose" ? "loose" : state === "confirmed" ? "ok" : state === "empty" ? "empty" : "draft";

export const DEFAULT_PAGE = { width: 794, height: 1123 } as const;

/** The size the engine gave its page: the root's width and height, else its view box. */
export function svgPageSize(svg: string): { width: number; height: number } {
  const root = /<svg\b[^>]*>/i.exec(svg)?.[0] ?? "";
  const attr = (name: string) => Number.parseFloat(new RegExp(`\\s${name}="([\\d.]+)`).exec(root)?.[1] ?? "");
  const box = /viewBox="[\d.-]+[\s,]+[\d.-]+[\s,]+([\d.]+)[\s,]+([\d.]+)"/.exec(root);
  const width = attr("width") || Number(box?.[1]);
  const height = attr("height") || Number(box?.[2]);
  return width > 0 && height > 0 ? { width, height } : { ...DEFAULT_PAGE };
}

/** A page that carries a script is never shown. */
export const carriesScript = (svg: string): boolean => /<script[\s>/]/i.test(svg);

export const ZOOM = { min: 100, max: 220, step: 15, start: 135 } as const;
export const zoomBy = (zoom: number, steps: number): number => Math.min(ZOOM.max, Math.max(ZOOM.min, zoom + steps * ZOOM.step));
