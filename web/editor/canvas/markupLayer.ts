// The markups painted once into an off-screen layer a little larger than the view, so
// frames that only pan or move a remote cursor copy it instead of painting every markup.
import type { Markup } from "../../markups/markup";
import type { LayerColorOf } from "../painter/colors";
import { paintMarkups, paintReviewBadges } from "../painter/markups";
import { SpriteCache } from "../painter/sprites";
import type { SymbolImageCache } from "../painter/symbols";
import type { PaintTheme } from "../painter/theme";
import type { ViewportState } from "./view";

/** How far the view may pan (CSS px) before the layer is painted again. */
export const LAYER_MARGIN_PX = 256;

export interface LayerInput {
  markups: readonly Markup[];
  view: ViewportState;
  size: { width: number; height: number };
  ratio: number;
  theme: PaintTheme;
  layerColorOf?: LayerColorOf;
  symbols: SymbolImageCache;
  repaint: () => void;
  /** The markups that can show in a screen rectangle grown by `margin` on each side. */
  cull(markups: readonly Markup[], view: ViewportState, size: { width: number; height: number }, margin: number): readonly Markup[];
}

type Surface = HTMLCanvasElement | OffscreenCanvas;

export class MarkupLayer {
  private surface: Surface | null = null;
  private readonly sprites = new SpriteCache();
  private painted: (Omit<LayerInput, "view" | "symbols" | "repaint" | "cull"> & { zoom: number; panX: number; panY: number }) | null = null;

  invalidate(): void {
    this.painted = null;
  }

  /** Text metrics changed (a web font arrived): labels are drawn again. */
  clearSprites(): void {
    this.sprites.clear();
    this.painted = null;
  }

  dispose(): void {
    this.painted = null;
    if (this.surface) this.surface.width = this.surface.height = 0;
    this.surface = null;
  }

  /** Draws the layer into ctx (whose transform maps CSS px), painting it first when it is stale. */
  draw(ctx: CanvasRenderingContext2D, input: LayerInput): void {
    const { view, size, ratio } = input;
    const p = this.painted;
    const reusable =
      p &&
      p.markups === input.markups &&
      p.zoom === view.zoom &&
      p.theme === input.theme &&
      p.layerColorOf === input.layerColorOf &&
      p.ratio === ratio &&
      p.size.width === size.width &&
      p.size.height === size.height &&
      Math.abs(view.panX - p.panX) <= LAYER_MARGIN_PX &&
      Math.abs(view.panY - p.panY) <= LAYER_MARGIN_PX;
    if (!reusable) this.paint(input);
    const painted = this.painted!;
    const width = size.width + 2 * LAYER_MARGIN_PX;
    const height = size.height + 2 * LAYER_MARGIN_PX;
    ctx.drawImage(this.surface!, view.panX - painted.panX - LAYER_MARGIN_PX, view.panY - painted.panY - LAYER_MARGIN_PX, width, height);
  }

  private paint(input: LayerInput): void {
    const { view, size, ratio } = input;
    const width = Math.max(1, Math.round((size.width + 2 * LAYER_MARGIN_PX) * ratio));
    const height = Math.max(1, Math.round((size.height + 2 * LAYER_MARGIN_PX) * ratio));
    this.surface ??= typeof OffscreenCanvas !== "undefined" ? new OffscreenCanvas(width, height) : document.createElement("canvas");
    const surface = this.surface;
    if (surface.width !== width || surface.height !== height) {
      surface.width = width;
      surface.height = height;
    }
    const ctx = surface.getContext("2d") as CanvasRenderingContext2D;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, width, height);
    ctx.setTransform(ratio, 0, 0, ratio, LAYER_MARGIN_PX * ratio, LAYER_MARGIN_PX * ratio);
    const markups = input.cull(input.markups, view, size, LAYER_MARGIN_PX);
    const pan = { x: view.panX, y: view.panY };
    this.sprites.useRatio(ratio);
    paintMarkups(ctx, { markups, zoom: view.zoom, pan, symbols: input.symbols, repaint: input.repaint, theme: input.theme, layerColorOf: input.layerColorOf, sprites: this.sprites });
    paintReviewBadges(ctx, markups, view.zoom, pan, this.sprites);
    this.painted = { markups: input.markups, size: { ...size }, ratio, theme: input.theme, layerColorOf: input.layerColorOf, zoom: view.zoom, panX: view.panX, panY: view.panY };
  }
}
