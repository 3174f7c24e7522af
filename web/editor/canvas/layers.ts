// What a frame draws under the selection and overlays, cached as bitmaps a little larger
// than the view: the page (paper, shadow and page image) and the markups. A frame that only
// pans or moves a remote cursor copies them, one to one on whole device pixels; a frame
// whose content changed paints straight onto the screen, and the bitmap is made only when
// the next frame shows the same content again.
import { SpriteCache } from "../painter/sprites";
import type { ViewportState } from "./view";

/** How far the view may pan (CSS px) before a layer is painted again. */
export const LAYER_MARGIN_PX = 256;

type Surface = HTMLCanvasElement | OffscreenCanvas;
type Size = { width: number; height: number };
/** Paints the layer's content in CSS px for `view`, covering `margin` px beyond the screen. */
export type LayerPaint = (ctx: CanvasRenderingContext2D, margin: number) => void;

const sameKey = (a: readonly unknown[] | null, b: readonly unknown[]) => !!a && a.length === b.length && a.every((v, i) => v === b[i]);

export class ViewLayer {
  private surface: Surface | null = null;
  private painted: { key: readonly unknown[]; panX: number; panY: number } | null = null;
  private lastKey: readonly unknown[] | null = null;
  private revision = 0;

  constructor(private readonly opaque: boolean) {}

  invalidate(): void {
    this.revision++;
    this.painted = null;
  }

  dispose(): void {
    this.painted = this.lastKey = null;
    if (this.surface) this.surface.width = this.surface.height = 0;
    this.surface = null;
  }

  /**
   * Draws the content named by `key` (everything it depends on but the pan) onto ctx, whose
   * transform maps CSS px at `ratio`.
   */
  draw(ctx: CanvasRenderingContext2D, view: ViewportState, size: Size, ratio: number, content: readonly unknown[], paint: LayerPaint): void {
    const key = [this.revision, view.zoom, ratio, size.width, size.height, ...content];
    const p = this.painted;
    const reusable = p && sameKey(p.key, key) && Math.abs(view.panX - p.panX) <= LAYER_MARGIN_PX && Math.abs(view.panY - p.panY) <= LAYER_MARGIN_PX;
    const repeated = sameKey(this.lastKey, key);
    this.lastKey = key;
    if (!reusable && !repeated) {
      paint(ctx, 0);
      return;
    }
    if (!reusable) this.paint(view, size, ratio, key, paint);
    const at = this.painted!;
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.drawImage(this.surface!, Math.round((view.panX - at.panX - LAYER_MARGIN_PX) * ratio), Math.round((view.panY - at.panY - LAYER_MARGIN_PX) * ratio));
    ctx.restore();
  }

  private paint(view: ViewportState, size: Size, ratio: number, key: readonly unknown[], paint: LayerPaint): void {
    const width = Math.max(1, Math.round((size.width + 2 * LAYER_MARGIN_PX) * ratio));
    const height = Math.max(1, Math.round((size.height + 2 * LAYER_MARGIN_PX) * ratio));
    this.surface ??= typeof OffscreenCanvas !== "undefined" ? new OffscreenCanvas(width, height) : document.createElement("canvas");
    const surface = this.surface;
    if (surface.width !== width || surface.height !== height) {
      surface.width = width;
      surface.height = height;
    }
    const ctx = surface.getContext("2d", { alpha: !this.opaque }) as CanvasRenderingContext2D;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    if (!this.opaque) ctx.clearRect(0, 0, width, height);
    const offset = Math.round(LAYER_MARGIN_PX * ratio);
    ctx.setTransform(ratio, 0, 0, ratio, offset, offset);
    paint(ctx, LAYER_MARGIN_PX);
    this.painted = { key, panX: view.panX, panY: view.panY };
  }
}

/** The page and markup layers of one canvas, with the markers' and labels' bitmaps. */
export class FrameLayers {
  readonly page = new ViewLayer(true);
  readonly markups = new ViewLayer(false);
  readonly sprites = new SpriteCache();

  /** Everything is painted again, the page too. */
  invalidate(): void {
    this.page.invalidate();
    this.markups.invalidate();
  }

  /** A symbol image arrived: the markups are painted again. */
  invalidateMarkups(): void {
    this.markups.invalidate();
  }

  /** Text metrics changed (a web font arrived): labels are drawn again. */
  clearSprites(): void {
    this.sprites.clear();
    this.markups.invalidate();
  }

  dispose(): void {
    this.page.dispose();
    this.markups.dispose();
    this.sprites.clear();
  }
}
