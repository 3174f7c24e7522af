// Both pages of a comparison as pixels: the before page at the compare width, the after page
// drawn to the before raster's size.
import type { DrawingDocument } from "../../documents/drawingDocument";
import type { Raster } from "../../documents/versionDiff";
import { renderScaleFor } from "./compare-model";

function context(canvas: HTMLCanvasElement): CanvasRenderingContext2D {
  const ctx = canvas.getContext("2d");
  if (!ctx) throw new Error("2D context unavailable");
  return ctx;
}

async function rendered(doc: DrawingDocument, page: number): Promise<HTMLCanvasElement> {
  const canvas = document.createElement("canvas");
  await doc.renderPage(page, canvas, { scale: renderScaleFor(doc.getPageSize(page).width) });
  return canvas;
}

export async function comparePair(before: { doc: DrawingDocument; page: number }, after: { doc: DrawingDocument; page: number }): Promise<{ before: Raster; after: Raster }> {
  const first = await rendered(before.doc, before.page);
  const { width, height } = first;
  const second = await rendered(after.doc, after.page);
  const scaled = document.createElement("canvas");
  scaled.width = width;
  scaled.height = height;
  const ctx = context(scaled);
  ctx.drawImage(second, 0, 0, width, height);
  return {
    before: { data: context(first).getImageData(0, 0, width, height).data, width, height },
    after: { data: ctx.getImageData(0, 0, width, height).data, width, height },
  };
}
