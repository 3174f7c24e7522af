// One frame of the page canvas, in CSS pixels: background, paper and page image, the
// markups, selection frames, the AI layers and remote cursors.
import type { PageSize } from "../../documents/drawingDocument";
import type { Markup } from "../../markups/markup";
import { aiLayersAnimate, paintAiLayers, type AiLayerInput } from "../painter/aiLayers";
import type { LayerColorOf } from "../painter/colors";
import { paintRemoteCursors, type RemoteParticipant } from "../painter/cursors";
import { paintMarkupLayer, type MarkupLayerInput } from "../painter/layerPaint";
import { paintSelection } from "../painter/markups";
import type { SymbolImageCache } from "../painter/symbols";
import type { PaintTheme } from "../painter/theme";
import type { FrameLayers } from "./layers";
import { TileLayer } from "./tiles";
import { pageScreenRect, showsPaperShadow, snapPan, type ScreenRect, type ViewportState } from "./view";

export interface FrameInput {
  theme: PaintTheme;
  view: ViewportState;
  size: { width: number; height: number };
  ratio: number;
  pageSize: PageSize;
  /** The current page's raster, or nothing while it renders. */
  pageImage: CanvasImageSource | null;
  /** What the page image is drawn from (its raster): a page layer painted from it may stand in while the next one paints. */
  pageSource?: object | null;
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
  /** Drawn last, over everything (the active tool's preview). */
  overlay?: (ctx: CanvasRenderingContext2D) => void;
  /** Something the inputs do not show changed since the last frame (the overlay): the whole frame is drawn. */
  redraw?: boolean;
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

/** Another participant's cursor or an AI pulse is shown: frames follow each other without a change. */
export function framesRepeat(participants: readonly RemoteParticipant[], localUserId: string | undefined, ai: AiLayerInput | undefined): boolean {
  return participants.some((p) => p.userId !== localUserId && p.online !== false && !!p.cursor) || aiLayersAnimate(ai);
}

/** Later drawing onto ctx reaches only `squares` (device px). */
function clipTo(ctx: CanvasRenderingContext2D, squares: readonly ScreenRect[]): void {
  const transform = ctx.getTransform();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.beginPath();
  for (const s of squares) ctx.rect(s.left, s.top, s.width, s.height);
  ctx.clip();
  ctx.setTransform(transform);
}

/**
 * Draws the frame onto ctx. When its inputs and what the layers show are those of the last
 * frame on this ctx but for markup tiles that came in, only those tiles' squares are drawn
 * again: the canvas keeps the rest, and a frame while a zoom step's tiles arrive no longer
 * scales the stand-ins over the whole view in software.
 */
export function paintFrame(ctx: CanvasRenderingContext2D, f: FrameInput): void {
  const { theme, size, ratio } = f;
  const view = snapPan(f.view, ratio);
  const { page, markups } = f.layers;
  const layer: MarkupLayerInput = { markups: f.markups, theme, layerColorOf: f.layerColorOf, symbols: f.symbols, repaint: f.repaint, sprites: f.layers.sprites, ratio };
  const tiled = markups instanceof TileLayer;
  if (tiled) markups.update(view, size, layer);
  // Tiles still to come mean frames of this same view follow: the page goes into its layer at once.
  const keep = framesRepeat(f.participants, f.localUserId, f.ai) || (tiled && markups.pending);
  const pageShown = page.prepare(view, size, ratio, [f.pageImage, f.pageSize.width, f.pageSize.height, theme], (c, area) => paintPage(c, f, view, area), keep, f.pageSource ? { of: f.pageSource, backdrop: theme.canvasBg } : undefined);
  const single = tiled ? null : markups.prepare(view, size, ratio, [f.markups, theme, f.layerColorOf], (c, area) => paintMarkupLayer(c, layer, view, area), keep);
  const frame = pageShown.as && (!single || single.as) ? [ctx, view.zoom, view.panX, view.panY, size.width, size.height, ratio, theme, f.pageImage, f.pageSource, f.pageSize.width, f.pageSize.height, f.markups, f.selectedIds, f.participants, f.localUserId, f.layerColorOf, f.ai, f.frame, ...pageShown.as, ...(single?.as ?? [])] : null;
  const last = f.layers.lastFrame;
  const same = !f.redraw && !!frame && !!last && frame.length === last.length && frame.every((v, i) => v === last[i]);
  f.layers.lastFrame = frame;
  const squares = !same ? null : tiled ? markups.damage() : [];
  ctx.save();
  if (squares) clipTo(ctx, squares);
  pageShown.draw(ctx);
  if (tiled) markups.compose(ctx);
  else single!.draw(ctx);
  const pan = { x: view.panX, y: view.panY };
  paintSelection(ctx, f.markups, f.selectedIds, view.zoom, pan, theme);
  if (f.ai) paintAiLayers(ctx, f.ai, pageScreenRect(view, f.pageSize), view.zoom, pan, f.frame ?? 0);
  paintRemoteCursors(ctx, f.participants, f.localUserId, view.zoom, pan);
  f.overlay?.(ctx);
  ctx.restore();
}
