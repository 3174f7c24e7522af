import { afterEach, describe, expect, it, vi } from "vitest";
import { calibrateFromScale } from "../markups/calibration";
import { analysisRequestFor, canvasCollector, pageImageForAi, stripDataUrl } from "./collector";

afterEach(() => vi.restoreAllMocks());

describe("canvas collector", () => {
  it("normalises a polygon to fractions of the page, clamped to 0..1", () => {
    expect(canvasCollector.normalizePolygon([{ x: -10, y: 50 }, { x: 250, y: 100 }, { x: Number.NaN, y: 0 }], 200, 100)).toEqual([
      { x: 0, y: 0.5 },
      { x: 1, y: 1 },
      { x: 0, y: 0 },
    ]);
  });

  it("copies only the defined fields into a measurement request", () => {
    const request = canvasCollector.buildRequest({ pageImageBase64: "b", regionPolygon: [], pageSizePt: { width: 1, height: 1 }, userPrompt: undefined });
    expect(Object.keys(request)).toEqual(["pageImageBase64", "regionPolygon", "pageSizePt"]);
  });

  it("keeps the Base64 after a data-URL prefix, and sends an empty image when rendering fails", async () => {
    expect(stripDataUrl("data:image/jpeg;base64,QUJD")).toBe("QUJD");
    expect(stripDataUrl("QUJD")).toBe("QUJD");
    expect(await pageImageForAi({ pageToBase64: async () => { throw new Error("no canvas"); } }, 0)).toBe("");
  });

  it("builds the analysis request at 1600 px with the page's calibration", async () => {
    vi.spyOn(console, "info").mockImplementation(() => {});
    const pageToBase64 = vi.fn(async () => "data:image/jpeg;base64," + "A".repeat(4096));
    const doc = { pageToBase64, getPageSize: () => ({ width: 2384, height: 1684 }) };
    const request = await analysisRequestFor(doc, 3, calibrateFromScale("1:100"));
    expect(pageToBase64).toHaveBeenCalledWith(3, 1600);
    expect(request.pageSizePt).toEqual({ width: 2384, height: 1684 });
    expect(request.pdfPointsPerMm).toBeCloseTo(1 / 35.28);
    expect(console.info).toHaveBeenCalledWith("[AX-1] analyze → /api/ax/analyze  image=3KB  page=2384×1684pt");
    expect((await analysisRequestFor(doc, 0, null)).pdfPointsPerMm).toBeUndefined();
  });
});
