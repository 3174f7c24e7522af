import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { calibrateFromScale } from "../../markups/calibration";
import { dictionaryFor } from "../../text/dictionary";
import type { TitleBlockSource } from "../../assistant/types";
import type { DrawingDocument } from "../../documents/drawingDocument";
import type { Point } from "../../markups/markup";
import { createAiMeasureTool } from "../tools/aiMeasure";
import { fakeContext, pointer } from "../tools/testContext";
import { useEditorAi, type AiHost } from "./useEditorAi";

const requestMeasurement = vi.fn(async () => undefined);
const reviewDrawing = vi.fn(async () => []);
const askQuestion = vi.fn(async () => null);
vi.mock("../../assistant/useAxClient", () => ({ useAxClient: () => ({ requestMeasurement, reviewDrawing, askQuestion, suggestions: [], findings: [], answers: [] }) }));

afterEach(() => {
  cleanup();
  requestMeasurement.mockClear();
  reviewDrawing.mockClear();
  askQuestion.mockClear();
});

const doc = {
  getPageSize: () => ({ width: 1000, height: 500 }),
  pageToBase64: async () => "data:image/jpeg;base64,QUJD",
} as unknown as DrawingDocument;

function host(calibration: AiHost["calibration"]): AiHost {
  return {
    dictionary: dictionaryFor("ko"),
    doc,
    pageIndex: 0,
    fileId: "f0",
    imageSheet: false,
    calibration,
    setCalibration: vi.fn(),
    addMarkup: vi.fn(),
    setStatus: vi.fn(),
    openTab: vi.fn(),
    canComment: true,
    reloadIssues: vi.fn(),
  };
}

describe("the editor's region measurement", () => {
  it.each([
    ["sends the page's own scale when it is calibrated", calibrateFromScale("1:100"), true],
    ["leaves the scale to the proxy on an uncalibrated page", undefined, false],
  ])("%s", async (_name, calibration, sent) => {
    const { result } = renderHook(() => useEditorAi(host(calibration)));
    // The tool hands over fractions of the page; dividing them by the page size again sent a
    // region too small to measure.
    await act(() => result.current.measureRegion([{ x: 0.1, y: 0.1 }, { x: 0.5, y: 0.1 }, { x: 0.5, y: 0.5 }, { x: 0.1, y: 0.5 }]));
    const [request] = requestMeasurement.mock.calls[0] as unknown as [Record<string, unknown>];
    expect(request).toMatchObject({ pageImageBase64: "QUJD", pageSizePt: { width: 1000, height: 500 } });
    expect(request.regionPolygon).toEqual([{ x: 0.1, y: 0.1 }, { x: 0.5, y: 0.1 }, { x: 0.5, y: 0.5 }, { x: 0.1, y: 0.5 }]);
    expect(request.pdfPointsPerMm).toBe(sent ? calibration!.pdfPointsPerMm : undefined);
  });
});

describe("the AI area tool's wiring", () => {
  it("sends a drag over the page's top-left quarter as a quarter of the page", async () => {
    const { result } = renderHook(() => useEditorAi(host(undefined)));
    const sent: Promise<void>[] = [];
    // The page shown zoomed and panned: 800 × 400 screen px from (100, 50).
    const { context } = fakeContext({
      overrides: {
        getPageScreenRect: () => ({ left: 100, top: 50, width: 800, height: 400 }),
        onAIMeasureRegion: (corners) => void sent.push(result.current.measureRegion(corners)),
      },
    });
    const tool = createAiMeasureTool();
    tool.onPointerDown!(pointer(100, 50), context);
    tool.onPointerMove!(pointer(500, 250), context);
    tool.onPointerUp!(pointer(500, 250), context);
    await act(() => Promise.all(sent));
    const [request] = requestMeasurement.mock.calls[0] as unknown as [{ regionPolygon: Point[] }];
    expect(request.regionPolygon).toEqual([{ x: 0, y: 0 }, { x: 0.5, y: 0 }, { x: 0.5, y: 0.5 }, { x: 0, y: 0.5 }]);
  });
});

describe("the editor's review and questions", () => {
  // Questions read the title block as the review does: "S=1:100" and the number sit in it.
  it.each([
    ["review", async (ai: ReturnType<typeof useEditorAi>) => ai.review(), () => (reviewDrawing.mock.calls[0] as unknown as [TitleBlockSource])[0]],
    ["question", async (ai: ReturnType<typeof useEditorAi>) => ai.ask("도면번호는?"), () => (askQuestion.mock.calls[0] as unknown as [string, string, unknown, TitleBlockSource])[3]],
  ])("lets the proxy have the page's title block for a %s", async (_, run, sentTitleBlock) => {
    const regionToBase64 = vi.fn(async () => "data:image/jpeg;base64,Q1JPUA==");
    const { result } = renderHook(() => useEditorAi({ ...host(undefined), doc: { ...doc, regionToBase64 } as DrawingDocument, pageIndex: 0 }));
    await act(() => run(result.current));
    await vi.waitFor(() => expect(sentTitleBlock()).toBeDefined());
    const region = { x: 0.7, y: 0.8, width: 0.3, height: 0.2 };
    expect(await sentTitleBlock().renderTitleBlock!({ region, dpi: 300 })).toBe("Q1JPUA==");
    expect(regionToBase64).toHaveBeenCalledWith(0, region, 300);
  });
});

describe("the editor's estimate", () => {
  it("starts afresh when another file is shown", () => {
    const first = host(undefined);
    const { result, rerender } = renderHook((props: AiHost) => useEditorAi(props), { initialProps: first });
    act(() => result.current.estimate.toggleDetection());
    expect(result.current.estimate.detectionVisible).toBe(false);
    rerender({ ...first, pageIndex: 0 });
    expect(result.current.estimate.detectionVisible).toBe(false);
    rerender({ ...first, doc: { ...doc } as DrawingDocument, fileId: "f1" });
    expect(result.current.estimate.detectionVisible).toBe(true);
  });
});
