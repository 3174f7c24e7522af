import type { DrawingDocument } from "./drawingDocument";
import type { Raster } from "./versionDiff";

/** Every page at scale 1 on a fresh page canvas, read back as RGBA, for raster hashing. */
export async function renderRastersForHashing(document: DrawingDocument): Promise<Raster[]> {
  const rasters: Raster[] = [];
  for (let i = 0; i < document.pageCount; i++) {
    const canvas = globalThis.document.createElement("canvas");
    await document.renderPage(i, canvas, { scale: 1 });
    const context = canvas.getContext("2d");
    if (!context) throw new Error("render failed: 2D context unavailable");
    const image = context.getImageData(0, 0, canvas.width, canvas.height);
    rasters.push({ data: image.data, width: image.width, height: image.height });
  }
  return rasters;
}
