// What a frame draws under the selection and overlays, cached as bitmaps: the page (paper,
// shadow and page image) a little larger than the view, the markups in tiles. A frame that only
// pans or moves a remote cursor copies them, one to one on whole device pixels; a frame
// whose content changed paints straight onto the screen, and the bitmap is made only when
// the next frame shows the same content again; a pan past the margin paints only the strip
// it uncovers.
import { SpriteCache } from "../painter/sprites";
import { TileLayer } from "./tiles";
import { TilePool, workersAvailable } from "./tilePool";
import type { ScreenRect, ViewportState } from "./view";

/** How far the view may pan (CSS px) before a layer is painted again. */
export const LAYER_MARGIN_PX = 256;

type Surface = HTMLCanvasElement | OffscreenCanvas;
type Size = { width: number; height: number };
/** Paints the layer's content in screen CSS px, at least inside `area` (screen CSS px too). */
export type LayerPaint = (ctx: CanvasRenderingContext2D, area: ScreenRect) => void;

const sameKey = (a: readonly unknown[] | null, b: readonly unknown[]) => !!a && a.length === b.length && a.every((v, i) => v === b[i]);

function newSurface(width: number, height: number): Surface {
  return typeof OffscreenCanvas !== "undefined" ? new OffscreenCanvas(width, height) : Object.assign(document.createElement("canvas"), { width, height });
}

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
   * Draws the content named by `content` (everything it depends on but the view) onto ctx,
   * whose transform maps CSS px at `ratio`; the pan is on whole device pixels. With `keep`
   * the next frame is known to show it again, so new content goes into the layer at once.
   */
  draw(ctx: CanvasRenderingContext2D, view: ViewportState, size: Size, ratio: number, content: readonly unknown[], paint: LayerPaint, keep = false): void {
    const key = [this.revision, view.zoom, ratio, size.width, size.height, ...content];
    const p = this.painted;
    const same = !!p && sameKey(p.key, key);
    const within = same && Math.abs(view.panX - p.panX) <= LAYER_MARGIN_PX && Math.abs(view.panY - p.panY) <= LAYER_MARGIN_PX;
    const repeated = keep || sameKey(this.lastKey, key);
    this.lastKey = key;
    if (!within) {
      if (same) this.scroll(view, size, ratio, paint);
      else if (repeated) this.paint(view, size, ratio, key, paint);
      else return paint(ctx, { left: 0, top: 0, width: size.width, height: size.height });
    }
    const at = this.painted!;
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.drawImage(this.surface!, Math.round((view.panX - at.panX - LAYER_MARGIN_PX) * ratio), Math.round((view.panY - at.panY - LAYER_MARGIN_PX) * ratio));
    ctx.restore();
  }

  /** A context on `surface` mapping screen CSS px of the painted view. */
  private context(surface: Surface, ratio: number): CanvasRenderingContext2D {
    const ctx = surface.getContext("2d", { alpha: !this.opaque }) as CanvasRenderingContext2D;
    const offset = Math.round(LAYER_MARGIN_PX * ratio);
    ctx.setTransform(ratio, 0, 0, ratio, offset, offset);
    return ctx;
  }

  private paint(view: ViewportState, size: Size, ratio: number, key: readonly unknown[], paint: LayerPaint): void {
    const width = Math.max(1, Math.round((size.width + 2 * LAYER_MARGIN_PX) * ratio));
    const height = Math.max(1, Math.round((size.height + 2 * LAYER_MARGIN_PX) * ratio));
    if (!this.surface) this.surface = newSurface(width, height);
    else if (this.surface.width !== width || this.surface.height !== height) {
      this.surface.width = width;
      this.surface.height = height;
    }
    const area = { left: -LAYER_MARGIN_PX, top: -LAYER_MARGIN_PX, width: size.width + 2 * LAYER_MARGIN_PX, height: size.height + 2 * LAYER_MARGIN_PX };
    const ctx = this.context(this.surface, ratio);
    if (!this.opaque) ctx.clearRect(area.left, area.top, area.width, area.height);
    paint(ctx, area);
    this.painted = { key, panX: view.panX, panY: view.panY };
  }

  /** Panned past the margin: the painted part moves over and only the strips it uncovers are painted. */
  private scroll(view: ViewportState, size: Size, ratio: number, paint: LayerPaint): void {
    const p = this.painted!;
    const surface = this.surface!;
    const sx = view.panX - p.panX;
    const sy = view.panY - p.panY;
    const fullWidth = size.width + 2 * LAYER_MARGIN_PX;
    const fullHeight = size.height + 2 * LAYER_MARGIN_PX;
    const movable = "transferToImageBitmap" in surface && Math.abs(sx) < fullWidth && Math.abs(sy) < fullHeight;
    if (!movable) return this.paint(view, size, ratio, p.key, paint);
    // Taking the bitmap out leaves the surface blank; it comes back moved over.
    const held = surface.transferToImageBitmap();
    const ctx = this.context(surface, ratio);
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    if (!this.opaque) ctx.clearRect(0, 0, surface.width, surface.height);
    ctx.drawImage(held, Math.round(sx * ratio), Math.round(sy * ratio));
    ctx.restore();
    held.close();
    const left = -LAYER_MARGIN_PX;
    const top = -LAYER_MARGIN_PX;
    const strips: ScreenRect[] = [];
    if (sx > 0) strips.push({ left, top, width: sx, height: fullHeight });
    if (sx < 0) strips.push({ left: left + fullWidth + sx, top, width: -sx, height: fullHeight });
    if (sy > 0) strips.push({ left, top, width: fullWidth, height: sy });
    if (sy < 0) strips.push({ left, top: top + fullHeight + sy, width: fullWidth, height: -sy });
    for (const strip of strips) {
      ctx.save();
      ctx.beginPath();
      ctx.rect(strip.left, strip.top, strip.width, strip.height);
      ctx.clip();
      if (!this.opaque) ctx.clearRect(strip.left, strip.top, strip.width, strip.height);
      paint(ctx, strip);
      ctx.restore();
    }
    this.painted = { key: p.key, panX: view.panX, panY: view.panY };
  }
}

/**
 * How the markup layer is painted, chosen once per canvas: in tiles by workers; in tiles on
 * the page where workers are missing; as one layer where OffscreenCanvas is missing too.
 */
export type MarkupPainting = "workers" | "tiles" | "single";

// An engine may offer OffscreenCanvas on the page but not in its workers, or leave web fonts
// out of them; a tile worker there would fail every tile, or paint text in the wrong font. A
// tiny worker asks once a page; until it answers, or where it cannot start, the page's own
// globals decide.
const WORKER_PROBE = `let ok = false;
try {
  const canvas = new OffscreenCanvas(1, 1);
  ok = !!canvas.getContext("2d") && typeof canvas.transferToImageBitmap === "function" && typeof createImageBitmap === "function" && typeof FontFace === "function" && !!self.fonts;
} catch {}
postMessage(ok);`;

let workersPaint: boolean | undefined;

function probeWorkers(): void {
  if (!workersAvailable() || typeof URL.createObjectURL !== "function") return;
  try {
    const url = URL.createObjectURL(new Blob([WORKER_PROBE], { type: "text/javascript" }));
    const worker = new Worker(url);
    const end = () => {
      worker.terminate();
      URL.revokeObjectURL(url);
    };
    worker.onmessage = (event: MessageEvent<boolean>) => {
      workersPaint = event.data === true;
      end();
    };
    worker.onerror = (event) => {
      event.preventDefault();
      end();
    };
  } catch {
    // Blob workers refused: the tile workers' own script may still run.
  }
}
probeWorkers();

export const markupPainting = (): MarkupPainting =>
  workersAvailable() && workersPaint !== false ? "workers" : typeof OffscreenCanvas !== "undefined" ? "tiles" : "single";

/** The page and markup layers of one canvas, with the markers' and labels' bitmaps. */
export class FrameLayers {
  readonly page = new ViewLayer(true);
  /** Chosen once, for the canvas's life. */
  readonly markups: TileLayer | ViewLayer;
  readonly sprites = new SpriteCache();

  constructor(painting = markupPainting(), newWorker?: () => Worker) {
    const surface = (width: number, height: number) => new OffscreenCanvas(width, height);
    this.markups = painting === "single" ? new ViewLayer(false) : new TileLayer(surface, painting === "workers" ? new TilePool(newWorker) : null);
  }

  /** Some markup tiles are still to be painted: frames go on until they are. */
  get pending(): boolean {
    return this.markups instanceof TileLayer && this.markups.pending;
  }

  /** Nothing is left to paint, the tiles around the view included. */
  get idle(): boolean {
    return !(this.markups instanceof TileLayer) || this.markups.idle;
  }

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

  /** Layers are painted again from nothing; the workers stay. */
  dispose(): void {
    this.page.dispose();
    this.markups.dispose();
    this.sprites.clear();
  }

  /** The canvas is gone: its workers end. */
  close(): void {
    this.dispose();
    if (this.markups instanceof TileLayer) this.markups.close();
  }
}
