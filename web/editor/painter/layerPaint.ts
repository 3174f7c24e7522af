// The markup layer of one area, a few markups a step: the canvas's tiles and its single layer
// paint through it on the main thread, and the tile workers run the same steps.
import type { Markup } from "../../markups/markup";
import type { ScreenRect, ViewportState } from "../canvas/view";
import type { LayerColorOf } from "./colors";
import { paintMarkups, paintReviewBadges } from "./markups";
import { writeExtent } from "./reach";
import type { SpriteCache } from "./sprites";
import type { SymbolImageCache } from "./symbols";
import type { PaintTheme } from "./theme";

/**
 * Per markup, 8 numbers: its points' page box (left, top, right, bottom; NaN without points)
 * and its paint's reach (left, top, right, bottom, screen px). Kept per markups array, which
 * the canvas hands over unchanged until an input changes, so culling reads a flat array.
 */
const extentsByList = new WeakMap<readonly Markup[], Float64Array>();

function extentsOf(markups: readonly Markup[]): Float64Array {
  let extents = extentsByList.get(markups);
  if (extents) return extents;
  extents = new Float64Array(markups.length * 8);
  markups.forEach((m, i) => writeExtent(m, extents!, i * 8));
  extentsByList.set(markups, extents);
  return extents;
}

/** The markups whose paint can show in `area` (screen CSS px); the rest are not painted. */
export function onScreen(markups: readonly Markup[], view: ViewportState, area: ScreenRect): readonly Markup[] {
  const { zoom, panX, panY } = view;
  const right = area.left + area.width;
  const bottom = area.top + area.height;
  const e = extentsOf(markups);
  const shown: Markup[] = [];
  for (let i = 0, k = 0; i < markups.length; i++, k += 8) {
    // NaN boxes (no points) fail every comparison.
    if (e[k + 2]! * zoom + panX + e[k + 6]! >= area.left && e[k]! * zoom + panX - e[k + 4]! <= right && e[k + 3]! * zoom + panY + e[k + 7]! >= area.top && e[k + 1]! * zoom + panY - e[k + 5]! <= bottom) {
      shown.push(markups[i]!);
    }
  }
  return shown.length === markups.length ? markups : shown;
}

export interface MarkupLayerInput {
  markups: readonly Markup[];
  theme: PaintTheme;
  layerColorOf?: LayerColorOf;
  symbols: SymbolImageCache;
  /** A symbol image arrived. */
  repaint: () => void;
  sprites: SpriteCache;
  ratio: number;
}

/** Markups a tile paints between two looks at the frame's time. */
const MARKUPS_A_STEP = 24;

/**
 * The markup layer inside `area` (screen CSS px), a few markups a step, so a tile's paint can
 * be spread over frames; the steps together paint what one pass would.
 */
export function* paintMarkupSteps(ctx: CanvasRenderingContext2D, f: MarkupLayerInput, view: ViewportState, area: ScreenRect): Generator<void, void, void> {
  const markups = onScreen(f.markups, view, area);
  const pan = { x: view.panX, y: view.panY };
  const { sprites } = f;
  sprites.useRatio(f.ratio);
  const input = { zoom: view.zoom, pan, symbols: f.symbols, repaint: f.repaint, theme: f.theme, layerColorOf: f.layerColorOf, sprites };
  for (let i = 0; i < markups.length; i += MARKUPS_A_STEP) {
    paintMarkups(ctx, { ...input, markups: markups.slice(i, i + MARKUPS_A_STEP) });
    yield;
  }
  paintReviewBadges(ctx, markups, view.zoom, pan, sprites);
}

/** The whole layer inside `area` in one pass. */
export function paintMarkupLayer(ctx: CanvasRenderingContext2D, f: MarkupLayerInput, view: ViewportState, area: ScreenRect): void {
  for (const step of paintMarkupSteps(ctx, f, view, area)) void step;
}
