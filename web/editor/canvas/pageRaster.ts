// The current page rendered once into an off-screen bitmap, keyed by (document, page),
// and its pixels fed band by band into the region engine for snapping and fill.
import type { DrawingDocument } from "../../documents/drawingDocument";
import type { PageImageBuffer, RegionEngine } from "../region/regionEngine";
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
  closed: boolean;
  close(): void;
}

type RenderCanvas = HTMLCanvasElement | OffscreenCanvas;

function renderCanvas(): RenderCanvas {
  return typeof OffscreenCanvas !== "undefined" ? new OffscreenCanvas(1, 1) : document.createElement("canvas");
}

function toRaster(doc: DrawingDocument, pageIndex: number, scale: number, canvas: RenderCanvas): PageRaster {
  const bitmap = "transferToImageBitmap" in canvas ? canvas.transferToImageBitmap() : null;
  const image = bitmap ?? (canvas as HTMLCanvasElement);
  const levels = new PageLevels(image, scale);
  const raster: PageRaster = {
    doc,
    pageIndex,
    scale,
    image,
    imageFor: (pixelsPerUnit) => levels.imageFor(pixelsPerUnit),
    closed: false,
    close() {
      if (raster.closed) return;
      raster.closed = true;
      levels.close();
      bitmap?.close();
      if (!bitmap) (canvas as HTMLCanvasElement).width = 0;
    },
  };
  return raster;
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

export interface RenderOutcome {
  raster: PageRaster;
  pageImage: PageImageBuffer | null;
}

/**
 * Renders pages in turn; a render that finishes after a newer one was asked for is
 * dropped (its bitmap closed), so a slow page never replaces the current one.
 */
export class PageRasterizer {
  private generation = 0;

  constructor(private readonly engine: () => RegionEngine | null) {}

  async render(doc: DrawingDocument, pageIndex: number, devicePixelRatio: number): Promise<RenderOutcome | null> {
    const generation = ++this.generation;
    const scale = renderScale(doc.getPageSize(pageIndex), devicePixelRatio);
    const canvas = renderCanvas();
    await doc.renderPage(pageIndex, canvas, { scale });
    if (generation !== this.generation || doc.closed) {
      canvas.width = 0;
      return null;
    }
    let pageImage: PageImageBuffer | null = null;
    const engine = this.engine();
    if (engine) {
      try {
        pageImage = feedPageImage(canvas, engine);
      } catch (error) {
        console.warn("page ImageData snapshot failed (Dynamic Fill disabled)", error);
      }
    }
    return { raster: toRaster(doc, pageIndex, scale, canvas), pageImage };
  }

  /** Drops whatever is still rendering. */
  cancel(): void {
    this.generation += 1;
  }
}
