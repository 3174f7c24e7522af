// The current page rendered once into an off-screen bitmap, keyed by (document, page),
// and its pixels fed band by band into the region engine for snapping and fill.
import { scaledSide, type DrawingDocument } from "../../documents/drawingDocument";
import { MAX_PAGE_IMAGE_PIXELS, type PageImageBuffer, type RegionEngine } from "../region/regionEngine";
import { PageLevels } from "./pageLevels";
import { renderScale } from "./view";

const BAND_ROWS = 256;

export interface PageRaster {
  doc: DrawingDocument;
  pageIndex: number;
  scale: number;
  /** The full raster; never drawn after `closed`. */
  image: CanvasImageSource;
  /** What a frame draws at `pixelsPerUnit` device pixels per page unit: the raster or a smaller copy. */
  imageFor(pixelsPerUnit: number): CanvasImageSource;
  /** The page's pixels in the region engine, fed once per engine, also when it arrived after the render. */
  pageImageFor(engine: RegionEngine): PageImageBuffer | null;
  closed: boolean;
  close(): void;
}

type RenderCanvas = HTMLCanvasElement | OffscreenCanvas;

function renderCanvas(): RenderCanvas {
  return typeof OffscreenCanvas !== "undefined" ? new OffscreenCanvas(1, 1) : document.createElement("canvas");
}

/** Copies the rendered RGBA into the engine's page image a band of rows at a time. */
function feedPageImage(canvas: RenderCanvas, engine: RegionEngine): PageImageBuffer {
  const ctx = canvas.getContext("2d", { willReadFrequently: true }) as CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null;
  if (!ctx) throw new Error("no 2D context to read the page");
  const { width, height } = canvas;
  const image = engine.createPageImage(width, height);
  try {
    for (let y = 0; y < height; y += BAND_ROWS) {
      const rows = Math.min(BAND_ROWS, height - y);
      image.writeBand(ctx.getImageData(0, y, width, rows).data, y, rows);
    }
  } finally {
    image.finish();
  }
  return image;
}

function fedOrNothing(canvas: () => RenderCanvas, engine: RegionEngine): PageImageBuffer | null {
  try {
    return feedPageImage(canvas(), engine);
  } catch (error) {
    console.warn("page ImageData snapshot failed (Dynamic Fill disabled)", error);
    return null;
  }
}

/** A canvas holding the raster again, for an engine that came after the render. */
function redrawn(image: HTMLCanvasElement | ImageBitmap): RenderCanvas {
  const canvas = renderCanvas();
  canvas.width = image.width;
  canvas.height = image.height;
  const ctx = canvas.getContext("2d", { willReadFrequently: true }) as CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null;
  ctx?.drawImage(image, 0, 0);
  return canvas;
}

function toRaster(doc: DrawingDocument, pageIndex: number, scale: number, canvas: RenderCanvas, engine: RegionEngine | null): PageRaster {
  // Fed while the rendered canvas still holds its pixels; the transfer below empties it.
  let fed = engine ? { engine, image: fedOrNothing(() => canvas, engine) } : null;
  const bitmap = "transferToImageBitmap" in canvas ? canvas.transferToImageBitmap() : null;
  const image = bitmap ?? (canvas as HTMLCanvasElement);
  const levels = new PageLevels(image, scale);
  const raster: PageRaster = {
    doc,
    pageIndex,
    scale,
    image,
    imageFor: (pixelsPerUnit) => levels.imageFor(pixelsPerUnit),
    pageImageFor(next) {
      if (raster.closed) return null;
      if (fed?.engine !== next) fed = { engine: next, image: fedOrNothing(() => redrawn(image), next) };
      return fed.image;
    },
    closed: false,
    close() {
      if (raster.closed) return;
      raster.closed = true;
      fed = null;
      levels.close();
      bitmap?.close();
      if (!bitmap) (canvas as HTMLCanvasElement).width = 0;
    },
  };
  return raster;
}

/**
 * Renders pages in turn; a render that finishes after a newer one was asked for is
 * dropped (its bitmap closed), so a slow page never replaces the current one.
 */
export class PageRasterizer {
  private generation = 0;

  constructor(private readonly engine: () => RegionEngine | null) {}

  async render(doc: DrawingDocument, pageIndex: number, devicePixelRatio: number): Promise<PageRaster | null> {
    const generation = ++this.generation;
    const size = doc.getPageSize(pageIndex);
    const scale = renderScale(size, devicePixelRatio);
    this.warmEngine(generation, scaledSide(size.width, scale), scaledSide(size.height, scale));
    const canvas = renderCanvas();
    await doc.renderPage(pageIndex, canvas, { scale });
    if (generation !== this.generation || doc.closed) {
      canvas.width = 0;
      return null;
    }
    return toRaster(doc, pageIndex, scale, canvas, this.engine());
  }

  /** While the page renders, idle time readies the region engine for its pixels. */
  private warmEngine(generation: number, width: number, height: number): void {
    const warm = () => {
      const engine = this.engine();
      if (!engine || generation !== this.generation || width * height > MAX_PAGE_IMAGE_PIXELS) return;
      try {
        engine.warmUp(width, height);
      } catch (error) {
        console.warn("region engine warm-up failed", error);
      }
    };
    if (typeof requestIdleCallback === "function") requestIdleCallback(warm, { timeout: 1000 });
    else setTimeout(warm, 0);
  }

  /** Drops whatever is still rendering. */
  cancel(): void {
    this.generation += 1;
  }
}
