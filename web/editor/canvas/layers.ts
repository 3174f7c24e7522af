// What a frame draws under the selection and overlays, cached as bitmaps: the page (paper,
// shadow and page image) a little larger than the view, the markups in tiles. A frame that only
// pans or moves a remote cursor copies them, one to one on whole device pixels; a frame
// whose content changed paints straight onto the screen, and the bitmap is made only when
// the next frame shows the same content again; a pan past the margin paints only the strip
// it uncovers. Changed page content (a zoom step, a theme) is painted in bands, a share a
// frame, while the last painting of the same page stands in, scaled to the view.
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

/** Device pixels of a layer painted for a view of `size` with its margin. */
function layerPixels(size: Size, ratio: number): Size {
  return { width: Math.max(1, Math.round((size.width + 2 * LAYER_MARGIN_PX) * ratio)), height: Math.max(1, Math.round((size.height + 2 * LAYER_MARGIN_PX) * ratio)) };
}

/** Device rows of one band of a layer painted a part at a time. */
const BAND_ROWS = 256;
/**
 * Device pixels of a changed layer painted a frame while its last painting stands in:
 * resampling the page image costs a few ns a pixel in a software rasteriser, so a whole
 * layer at device ratio 2 would not fit in a frame.
 */
export const GRADUAL_PIXELS_PER_FRAME = 600_000;

type Painted = { key: readonly unknown[]; panX: number; panY: number; zoom: number; ratio: number; width: number; height: number; of?: unknown };
/** A changed painting may be painted a part a frame while one of the same `of` stands in, over `backdrop` where it does not reach. */
export type StandIn = { of: unknown; backdrop: string };
/** A layer painting in bands of BAND_ROWS device rows, the first `bands.length` done. */
type Bands = { at: Painted; bands: ImageBitmap[]; width: number; height: number };
/**
 * What a layer shows in a frame: `draw` puts it on the screen; two frames whose `as` are equal
 * draw the same pixels, and `as` is null when the content is painted straight onto the screen.
 */
export type LayerShown = { as: readonly unknown[] | null; draw: (ctx: CanvasRenderingContext2D) => void };

export class ViewLayer {
  private surface: Surface | null = null;
  /** The painting in bands, when it was painted a part at a time; else it is on `surface`. */
  private bands: ImageBitmap[] | null = null;
  private painted: Painted | null = null;
  /** A changed painting under way while the last one stands in. */
  private next: Bands | null = null;
  private lastKey: readonly unknown[] | null = null;
  private revision = 0;
  /** Counts the paintings: a frame that shows the same one at the same place shows the same pixels. */
  private paintings = 0;

  constructor(private readonly opaque: boolean) {}

  /** A changed painting is still being painted: frames go on until it is done. */
  get pending(): boolean {
    return this.next !== null;
  }

  invalidate(): void {
    this.revision++;
  }

  dispose(): void {
    this.painted = this.lastKey = null;
    this.dropNext();
    this.dropBands();
    if (this.surface) this.surface.width = this.surface.height = 0;
    this.surface = null;
  }

  /**
   * Draws the content named by `content` (everything it depends on but the view) onto ctx,
   * whose transform maps CSS px at `ratio`; the pan is on whole device pixels. With `keep`
   * the next frame is known to show it again, so new content goes into the layer at once.
   * With `standIn`, changed content is painted a part a frame while the last painting of
   * the same source stands in, scaled to the view.
   */
  draw(ctx: CanvasRenderingContext2D, view: ViewportState, size: Size, ratio: number, content: readonly unknown[], paint: LayerPaint, keep = false, standIn?: StandIn): void {
    this.prepare(view, size, ratio, content, paint, keep, standIn).draw(ctx);
  }

  /** Brings the layer up to the frame as `draw` does, and tells what it will show. */
  prepare(view: ViewportState, size: Size, ratio: number, content: readonly unknown[], paint: LayerPaint, keep = false, standIn?: StandIn): LayerShown {
    const key = [this.revision, view.zoom, ratio, size.width, size.height, ...content];
    const last = this.lastKey;
    this.lastKey = key;
    const standing = standIn && this.gradually(view, size, ratio, key, paint, standIn);
    if (standing) return standing;
    const p = this.painted;
    const same = !!p && sameKey(p.key, key);
    const within = same && Math.abs(view.panX - p.panX) <= LAYER_MARGIN_PX && Math.abs(view.panY - p.panY) <= LAYER_MARGIN_PX;
    if (!within) {
      if (same) this.scroll(view, size, ratio, paint);
      else if (keep || sameKey(last, key)) this.paint(view, size, ratio, key, paint, standIn?.of);
      else return { as: null, draw: (ctx) => paint(ctx, { left: 0, top: 0, width: size.width, height: size.height }) };
    }
    const at = this.painted!;
    const x = Math.round((view.panX - at.panX - LAYER_MARGIN_PX) * ratio);
    const y = Math.round((view.panY - at.panY - LAYER_MARGIN_PX) * ratio);
    return {
      as: [this.paintings, x, y],
      draw: (ctx) => {
        ctx.save();
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        this.drawPainting(ctx, x, y, 1);
        ctx.restore();
      },
    };
  }

  /**
   * Goes on with a changed painting when the last one can stand in for it; the stand-in while
   * it is what this frame shows, else null. The finished painting replaces the last one.
   */
  private gradually(view: ViewportState, size: Size, ratio: number, key: readonly unknown[], paint: LayerPaint, standIn: StandIn): LayerShown | null {
    const p = this.painted;
    const fits = (at: Painted) => at.of === standIn.of && at.ratio === ratio && at.width === size.width && at.height === size.height;
    // Bands are bitmaps of OffscreenCanvas; without it a change is painted whole.
    if (!p || sameKey(p.key, key) || !fits(p) || typeof OffscreenCanvas === "undefined") {
      this.dropNext();
      return null;
    }
    const n = this.next;
    const reaches = !!n && Math.abs(view.panX - n.at.panX) <= LAYER_MARGIN_PX && Math.abs(view.panY - n.at.panY) <= LAYER_MARGIN_PX;
    // The frame that starts a painting draws the whole stand-in: its bands begin with the next frame.
    const starting = !n || !sameKey(n.at.key, key) || !reaches;
    if (starting) {
      this.dropNext();
      const { width, height } = layerPixels(size, ratio);
      this.next = { at: { key, panX: view.panX, panY: view.panY, zoom: view.zoom, ratio, width: size.width, height: size.height, of: standIn.of }, bands: [], width, height };
    }
    const next = this.next!;
    let budget = GRADUAL_PIXELS_PER_FRAME;
    if (!starting)
      do {
        const top = next.bands.length * BAND_ROWS;
        const rows = Math.min(BAND_ROWS, next.height - top);
        next.bands.push(this.paintBand(next.width, rows, top, size, ratio, paint));
        budget -= next.width * rows;
      } while (next.bands.length * BAND_ROWS < next.height && budget >= next.width * BAND_ROWS);
    if (next.bands.length * BAND_ROWS >= next.height) {
      this.dropBands();
      this.bands = next.bands;
      this.painted = next.at;
      this.paintings++;
      this.next = null;
      return null;
    }
    return { as: [this.paintings, view.zoom, view.panX, view.panY, standIn.backdrop], draw: (ctx) => this.drawStandIn(ctx, view, size, ratio, standIn.backdrop) };
  }

  /** `rows` device rows of the layer from `top`, painted (and rasterised) now. */
  private paintBand(width: number, rows: number, top: number, size: Size, ratio: number, paint: LayerPaint): ImageBitmap {
    const surface = new OffscreenCanvas(width, rows);
    const ctx = surface.getContext("2d", { alpha: !this.opaque }) as unknown as CanvasRenderingContext2D;
    const offset = Math.round(LAYER_MARGIN_PX * ratio);
    ctx.setTransform(ratio, 0, 0, ratio, offset, offset - top);
    paint(ctx, { left: -LAYER_MARGIN_PX, top: top / ratio - LAYER_MARGIN_PX, width: size.width + 2 * LAYER_MARGIN_PX, height: rows / ratio });
    return surface.transferToImageBitmap();
  }

  /** The last painting scaled to the view, unfiltered: it shows for a few frames only. */
  private drawStandIn(ctx: CanvasRenderingContext2D, view: ViewportState, size: Size, ratio: number, backdrop: string): void {
    const p = this.painted!;
    const scale = view.zoom / p.zoom;
    const x = ratio * (view.panX - (p.panX + LAYER_MARGIN_PX) * scale);
    const y = ratio * (view.panY - (p.panY + LAYER_MARGIN_PX) * scale);
    const painted = layerPixels(p, ratio);
    const width = painted.width * scale;
    const height = painted.height * scale;
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    if (x > 0 || y > 0 || x + width < size.width * ratio || y + height < size.height * ratio) {
      ctx.fillStyle = backdrop;
      ctx.fillRect(0, 0, Math.round(size.width * ratio), Math.round(size.height * ratio));
    }
    ctx.imageSmoothingEnabled = false;
    this.drawPainting(ctx, scale === 1 ? Math.round(x) : x, scale === 1 ? Math.round(y) : y, scale);
    ctx.restore();
  }

  /** The painting with its top left corner at device (x, y), scaled by `scale`. */
  private drawPainting(ctx: CanvasRenderingContext2D, x: number, y: number, scale: number): void {
    if (!this.bands) {
      const s = this.surface!;
      if (scale === 1) ctx.drawImage(s, x, y);
      else ctx.drawImage(s, x, y, s.width * scale, s.height * scale);
      return;
    }
    this.bands.forEach((band, k) => {
      const top = y + k * BAND_ROWS * scale;
      if (scale === 1) ctx.drawImage(band, x, top);
      else ctx.drawImage(band, x, top, band.width * scale, band.height * scale);
    });
  }

  private dropNext(): void {
    for (const band of this.next?.bands ?? []) band.close();
    this.next = null;
  }

  private dropBands(): void {
    for (const band of this.bands ?? []) band.close();
    this.bands = null;
  }

  /** A context on `surface` mapping screen CSS px of the painted view. */
  private context(surface: Surface, ratio: number): CanvasRenderingContext2D {
    const ctx = surface.getContext("2d", { alpha: !this.opaque }) as CanvasRenderingContext2D;
    const offset = Math.round(LAYER_MARGIN_PX * ratio);
    ctx.setTransform(ratio, 0, 0, ratio, offset, offset);
    return ctx;
  }

  /** The surface, sized for the view and the margin. */
  private sized(size: Size, ratio: number): Surface {
    const { width, height } = layerPixels(size, ratio);
    if (!this.surface) this.surface = newSurface(width, height);
    else if (this.surface.width !== width || this.surface.height !== height) {
      this.surface.width = width;
      this.surface.height = height;
    }
    return this.surface;
  }

  private paint(view: ViewportState, size: Size, ratio: number, key: readonly unknown[], paint: LayerPaint, of?: unknown): void {
    this.dropBands();
    const area = { left: -LAYER_MARGIN_PX, top: -LAYER_MARGIN_PX, width: size.width + 2 * LAYER_MARGIN_PX, height: size.height + 2 * LAYER_MARGIN_PX };
    const ctx = this.context(this.sized(size, ratio), ratio);
    if (!this.opaque) ctx.clearRect(area.left, area.top, area.width, area.height);
    paint(ctx, area);
    this.painted = { key, panX: view.panX, panY: view.panY, zoom: view.zoom, ratio, width: size.width, height: size.height, of };
    this.paintings++;
  }

  /** Panned past the margin: the painted part moves over and only the strips it uncovers are painted. */
  private scroll(view: ViewportState, size: Size, ratio: number, paint: LayerPaint): void {
    const p = this.painted!;
    const sx = view.panX - p.panX;
    const sy = view.panY - p.panY;
    const fullWidth = size.width + 2 * LAYER_MARGIN_PX;
    const fullHeight = size.height + 2 * LAYER_MARGIN_PX;
    const movable = (this.bands || (this.surface && "transferToImageBitmap" in this.surface)) && Math.abs(sx) < fullWidth && Math.abs(sy) < fullHeight;
    if (!movable) return this.paint(view, size, ratio, p.key, paint, p.of);
    // Taking the bitmap out leaves the surface blank; it comes back moved over.
    const held = this.bands ? null : (this.surface as OffscreenCanvas).transferToImageBitmap();
    const surface = this.sized(size, ratio);
    const ctx = this.context(surface, ratio);
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    if (!this.opaque) ctx.clearRect(0, 0, surface.width, surface.height);
    const dx = Math.round(sx * ratio);
    const dy = Math.round(sy * ratio);
    if (held) ctx.drawImage(held, dx, dy);
    else this.drawPainting(ctx, dx, dy, 1);
    ctx.restore();
    held?.close();
    this.dropBands();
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
    this.painted = { ...p, panX: view.panX, panY: view.panY };
    this.paintings++;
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
  /** What the last frame drew, when every part of it can tell: the same again draws the same pixels. */
  lastFrame: readonly unknown[] | null = null;

  constructor(painting = markupPainting(), newWorker?: () => Worker) {
    const surface = (width: number, height: number) => new OffscreenCanvas(width, height);
    this.markups = painting === "single" ? new ViewLayer(false) : new TileLayer(surface, painting === "workers" ? new TilePool(newWorker) : null);
  }

  /** Some markup tiles are still to be painted: frames go on until they are. */
  get pending(): boolean {
    return this.page.pending || this.markups.pending;
  }

  /** Nothing is left to paint, the tiles around the view included. */
  get idle(): boolean {
    return !this.page.pending && (!(this.markups instanceof TileLayer) || this.markups.idle);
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
    this.lastFrame = null;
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
