// One frame of the page canvas, in CSS pixels: background, paper and page image, the
// markups, selection frames, the AI layers and remote cursors.
import type { PageSize } from "../../documents/drawingDocument";
import type { Markup } from "../../markups/markup";
import { aiLayersAnimate, paintAiLayers, type AiLayerInput } from "../painter/aiLayers";
import type { LayerColorOf } from "../painter/colors";
import { paintRemoteCursors, type RemoteParticipant } from "../painter/cursors";
import { paintMarkups, paintReviewBadges, paintSelection } from "../painter/markups";
import type { SymbolImageCache } from "../painter/symbols";
import { writeExtent } from "../painter/reach";
import type { PaintTheme } from "../painter/theme";
import type { FrameLayers } from "./layers";
import { TileLayer } from "./tiles";
import { pageScreenRect, showsPaperShadow, snapPan, type ScreenRect, type ViewportState } from "./view";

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

export interface FrameInput {
  theme: PaintTheme;
  view: ViewportState;
  size: { width: number; height: number };
  ratio: number;
  pageSize: PageSize;
  /** The current page's raster, or nothing while it renders. */
  pageImage: CanvasImageSource | null;
  /** The current page's visible markups. */
  markups: readonly Markup[];
  selectedIds: ReadonlySet<string>;
  participants: readonly RemoteParticipant[];
  localUserId?: string;
  layerColorOf?: LayerColorOf;
  layers: FrameLayers;
  symbols: SymbolImageCache;
  repaint: () => void;
  /** The AI layers and the frame counter their pulses follow. */
  ai?: AiLayerInput;
  frame?: number;
}

function paintPage(ctx: CanvasRenderingContext2D, f: FrameInput, view: ViewportState, area: ScreenRect): void {
  const { theme, size } = f;
  ctx.fillStyle = theme.canvasBg;
  ctx.fillRect(area.left, area.top, area.width, area.height);
  const rect = pageScreenRect(view, f.pageSize);
  ctx.save();
  if (showsPaperShadow(rect, size)) {
    ctx.shadowColor = theme.paperShadow;
    ctx.shadowBlur = 28;
    ctx.shadowOffsetY = 12;
  }
  ctx.fillStyle = theme.paper;
  ctx.fillRect(rect.left, rect.top, rect.width, rect.height);
  ctx.restore();
  if (f.pageImage) ctx.drawImage(f.pageImage, rect.left, rect.top, rect.width, rect.height);
  ctx.strokeStyle = theme.border;
  ctx.lineWidth = 1;
  ctx.strokeRect(rect.left + 0.5, rect.top + 0.5, rect.width - 1, rect.height - 1);
}

/** Markups a tile paints between two looks at the frame's time. */
const MARKUPS_A_STEP = 24;

/**
 * The markup layer inside `area` (screen CSS px), a few markups a step, so a tile's paint can
 * be spread over frames; the steps together paint what one pass would.
 */
function* paintMarkupSteps(ctx: CanvasRenderingContext2D, f: FrameInput, view: ViewportState, area: ScreenRect): Generator<void, void, void> {
  const markups = onScreen(f.markups, view, area);
  const pan = { x: view.panX, y: view.panY };
  const sprites = f.layers.sprites;
  sprites.useRatio(f.ratio);
  const input = { zoom: view.zoom, pan, symbols: f.symbols, repaint: f.repaint, theme: f.theme, layerColorOf: f.layerColorOf, sprites };
  for (let i = 0; i < markups.length; i += MARKUPS_A_STEP) {
    paintMarkups(ctx, { ...input, markups: markups.slice(i, i + MARKUPS_A_STEP) });
    yield;
  }
  paintReviewBadges(ctx, markups, view.zoom, pan, sprites);
}

function paintMarkupLayer(ctx: CanvasRenderingContext2D, f: FrameInput, view: ViewportState, area: ScreenRect): void {
  for (const step of paintMarkupSteps(ctx, f, view, area)) void step;
}

/** Another participant's cursor or an AI pulse is shown: frames follow each other without a change. */
export function framesRepeat(participants: readonly RemoteParticipant[], localUserId: string | undefined, ai: AiLayerInput | undefined): boolean {
  return participants.some((p) => p.userId !== localUserId && p.online !== false && !!p.cursor) || aiLayersAnimate(ai);
}

export function paintFrame(ctx: CanvasRenderingContext2D, f: FrameInput): void {
  const { theme, size, ratio } = f;
  const view = snapPan(f.view, ratio);
  const { page, markups } = f.layers;
  const keep = framesRepeat(f.participants, f.localUserId, f.ai);
  page.draw(ctx, view, size, ratio, [f.pageImage, f.pageSize.width, f.pageSize.height, theme], (c, area) => paintPage(c, f, view, area), keep);
  if (markups instanceof TileLayer) markups.draw(ctx, view, size, ratio, f.markups, [theme, f.layerColorOf], (c, tileView, area) => paintMarkupSteps(c, f, tileView, area));
  else markups.draw(ctx, view, size, ratio, [f.markups, theme, f.layerColorOf], (c, area) => paintMarkupLayer(c, f, view, area), keep);
  const pan = { x: view.panX, y: view.panY };
  paintSelection(ctx, f.markups, f.selectedIds, view.zoom, pan, theme);
  if (f.ai) paintAiLayers(ctx, f.ai, pageScreenRect(view, f.pageSize), view.zoom, pan, f.frame ?? 0);
  paintRemoteCursors(ctx, f.participants, f.localUserId, view.zoom, pan);
}
