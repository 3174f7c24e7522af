import { afterEach, describe, expect, it, vi } from "vitest";
import type { DrawingDocument, RenderOptions } from "../../documents/drawingDocument";
import type { PageImageBuffer, RegionEngine } from "../region/regionEngine";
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
    const raster = (await second)!;
    expect(raster.pageIndex).toBe(1);
    expect(pending[1]!.scale).toBeCloseTo(1.6);
    raster.close();
    expect(raster.closed).toBe(true);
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

describe("the page in the region engine", () => {
  afterEach(() => {
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });

  /** An engine that records the bands it is fed. */
  function recordingEngine() {
    const fed: number[] = [];
    const engine = {
      warmUp: () => {},
      createPageImage: (width: number, height: number) =>
        ({ width, height, writeBand: (_rgba: Uint8ClampedArray, y: number) => fed.push(y), finish: () => {} }) as unknown as PageImageBuffer,
    } as unknown as RegionEngine;
    return { engine, fed };
  }

  it("readies the engine in idle time for the size the page renders at, unless a newer render came", async () => {
    const idle: (() => void)[] = [];
    vi.stubGlobal("requestIdleCallback", (run: () => void) => idle.push(run));
    const warmed: number[][] = [];
    const engine = { warmUp: (width: number, height: number) => warmed.push([width, height]) } as unknown as RegionEngine;
    const rasterizer = new PageRasterizer(() => engine);
    const { doc } = slowDoc(600, 800);
    void rasterizer.render(doc, 0, 1);
    void rasterizer.render(doc, 1, 1);
    for (const run of idle) run();
    expect(warmed).toEqual([[1200, 1600]]);
  });

  it("is fed when the engine arrives after the page was drawn, once per engine", async () => {
    const read = { drawImage: () => {}, getImageData: (_x: number, _y: number, w: number, h: number) => ({ data: new Uint8ClampedArray(w * h * 4) }) };
    vi.stubGlobal("OffscreenCanvas", undefined);
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(read as unknown as CanvasRenderingContext2D);
    const { doc, pending } = slowDoc(600, 800);
    let current: RegionEngine | null = null;
    const rendering = new PageRasterizer(() => current).render(doc, 0, 1);
    await Promise.resolve();
    pending[0]!.finish();
    const raster = (await rendering)!;
    const { engine, fed } = recordingEngine();
    current = engine;
    const image = raster.pageImageFor(engine);
    expect(image).not.toBeNull();
    expect(fed.length).toBeGreaterThan(0);
    expect(raster.pageImageFor(engine)).toBe(image);
    expect(fed).toHaveLength(new Set(fed).size);
    raster.close();
    expect(raster.pageImageFor(engine)).toBeNull();
  });
});
