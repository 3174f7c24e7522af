import { describe, expect, it } from "vitest";
import type { DrawingDocument, RenderOptions } from "../../documents/drawingDocument";
import { PageRasterizer } from "./pageRaster";

/** A document whose renders finish when the test says so. */
function slowDoc(width = 5000, height = 5000) {
  const pending: { page: number; scale: number; finish: () => void }[] = [];
  const doc: DrawingDocument = {
    pageCount: 3,
    closed: false,
    getPageSize: () => ({ width, height }),
    getText: () => "",
    renderPage: (page: number, _canvas, options?: RenderOptions) => new Promise<void>((finish) => pending.push({ page, scale: options!.scale!, finish })),
    pageToBase64: async () => "",
    close: () => {},
  };
  return { doc, pending };
}

describe("PageRasterizer", () => {
  it("drops a render that finishes after a newer one was asked for", async () => {
    const { doc, pending } = slowDoc();
    const rasterizer = new PageRasterizer(() => null);
    const first = rasterizer.render(doc, 0, 1);
    const second = rasterizer.render(doc, 1, 1);
    await Promise.resolve();
    pending[0]!.finish();
    pending[1]!.finish();
    expect(await first).toBeNull();
    const outcome = (await second)!;
    expect(outcome.raster.pageIndex).toBe(1);
    expect(pending[1]!.scale).toBeCloseTo(1.6);
    outcome.raster.close();
    expect(outcome.raster.closed).toBe(true);
  });

  it("keeps nothing of a document closed while it rendered, and of a cancelled render", async () => {
    const { doc, pending } = slowDoc(600, 800);
    const rasterizer = new PageRasterizer(() => null);
    const cancelled = rasterizer.render(doc, 0, 2);
    rasterizer.cancel();
    await Promise.resolve();
    pending[0]!.finish();
    expect(await cancelled).toBeNull();
    const closing = rasterizer.render(doc, 0, 2);
    (doc as { closed: boolean }).closed = true;
    await Promise.resolve();
    pending[1]!.finish();
    expect(await closing).toBeNull();
    expect(pending[1]!.scale).toBe(4);
  });
});
