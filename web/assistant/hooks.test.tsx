import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { calibrateFromScale } from "../markups/calibration";
import { KO_DICTIONARY } from "../text";
import { readAnalysis } from "./answers";
import { useAx1Estimate } from "./estimate/useAx1Estimate";
import recorded from "./fixtures/answers.json";
import { PROXY_TIMEOUT_MS } from "./proxy";
import { useAxClient } from "./useAxClient";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const page = { width: 1000, height: 1000 };
const hanging = (_url: string, init: RequestInit) =>
  new Promise<Response>((_resolve, reject) => init.signal!.addEventListener("abort", () => reject(new DOMException("Aborted", "AbortError"))));

describe("useAxClient", () => {
  it("passes a measurement failure on and keeps its message", async () => {
    const fetch = vi.fn(async () => new Response("면적을 잴 수 없습니다", { status: 422 }));
    const { result } = renderHook(() => useAxClient("http://x", { fetch, getToken: () => "t" }));
    await act(async () => {
      await expect(result.current.requestMeasurement({ pageImageBase64: "", regionPolygon: [], pageSizePt: page })).rejects.toThrow("AI proxy error 422: 면적을 잴 수 없습니다");
    });
    expect(result.current).toMatchObject({ status: "error", error: "AI proxy error 422: 면적을 잴 수 없습니다", mockMode: false });
  });

  it("keeps a review's time-out in its status and is free for the next call", async () => {
    vi.useFakeTimers();
    const fetch = vi.fn(hanging);
    const { result } = renderHook(() => useAxClient("http://x", { fetch, getToken: () => null }));
    let review!: Promise<unknown>;
    act(() => {
      review = result.current.reviewDrawing({ mode: "consistency", afterImageBase64: "img", pageSizePt: page });
    });
    expect(result.current.reviewStatus).toBe("processing");
    await act(async () => {
      await vi.advanceTimersByTimeAsync(PROXY_TIMEOUT_MS);
    });
    expect(await review).toBeNull();
    expect(result.current.reviewStatus).toBe("error");
    expect(result.current.error).toMatch(/no answer within 60 s/);
    expect(JSON.parse(String(fetch.mock.calls[0]![1].body))).toEqual({ mode: "consistency", afterImageBase64: "img", pageSizePt: page });
    fetch.mockImplementationOnce(async () => new Response(JSON.stringify(recorded.qa)));
    await act(async () => {
      await result.current.askQuestion("거실은 어디?", "img", page);
    });
    expect(result.current).toMatchObject({ qaStatus: "idle", error: null });
    expect(result.current.answers).toHaveLength(1);
  });

  it("sends the title block a review's answer asks for, rendered by the request's page", async () => {
    const wanted = { region: { x: 0.7, y: 0.8, width: 0.3, height: 0.2 }, dpi: 300 };
    const fetch = vi
      .fn(async (_url: string, _init?: RequestInit) => new Response(JSON.stringify(recorded.review)))
      .mockImplementationOnce(async () => new Response(JSON.stringify({ findings: [], titleBlockRequest: wanted })));
    const renderTitleBlock = vi.fn(async () => "Q1JPUA==");
    const { result } = renderHook(() => useAxClient("http://x", { fetch, getToken: () => null }));
    let findings: unknown;
    await act(async () => {
      findings = await result.current.reviewDrawing({ mode: "consistency", afterImageBase64: "img", pageSizePt: page, renderTitleBlock });
    });
    expect(renderTitleBlock).toHaveBeenCalledWith(wanted);
    expect(fetch.mock.calls.map(([, init]) => JSON.parse(String(init!.body)))).toEqual([
      { mode: "consistency", afterImageBase64: "img", pageSizePt: page },
      { mode: "consistency", afterImageBase64: "img", pageSizePt: page, titleBlockImageBase64: "Q1JPUA==", titleBlockRegion: wanted.region },
    ]);
    expect(findings).toHaveLength(recorded.review.findings.length);
  });

  it("follows the stores while accepting and rejecting", async () => {
    const fetch = vi.fn(async (url: string) => new Response(JSON.stringify(url.endsWith("/measure") ? recorded.measure : recorded.review)));
    const { result } = renderHook(() => useAxClient("http://x", { fetch }));
    await act(async () => {
      await result.current.requestMeasurement({ pageImageBase64: "", regionPolygon: [], pageSizePt: page });
      await result.current.reviewDrawing({ mode: "consistency", afterImageBase64: "", pageSizePt: page });
    });
    act(() => {
      result.current.accept("sg_1");
      result.current.rejectFinding("f2");
    });
    expect(result.current.suggestions[0]!.status).toBe("accepted");
    expect(result.current.findings.map((f) => f.status)).toEqual(["pending", "rejected", "pending"]);
    act(() => result.current.clearFindings());
    expect(result.current.findings).toEqual([]);
  });
});

describe("useAx1Estimate", () => {
  it("derives the read scale, the regions in page units and the applied flag", async () => {
    const { result, rerender } = renderHook(({ calibration }) => useAx1Estimate(page, calibration), { initialProps: { calibration: null as ReturnType<typeof calibrateFromScale> | null } });
    expect(result.current).toMatchObject({ analysisStatus: "idle", scaleApplied: false, detectedScale: null, detectedCount: 0 });
    await act(async () => {
      await result.current.analyze(async () => readAnalysis(recorded.analyze));
    });
    expect(result.current).toMatchObject({ analysisStatus: "ready", detectedScale: "1:100", scaleConfidence: 0.9, detectedCount: 2 });
    expect(result.current.detectedRegions[0]!.poly[2]).toEqual({ x: 500, y: 500 });
    const calibration = result.current.applyScale();
    rerender({ calibration });
    expect(result.current.scaleApplied).toBe(true);
  });

  it("gives an accepted edited outline the dictionary's drawn evidence", async () => {
    vi.useFakeTimers();
    const { result } = renderHook(() => useAx1Estimate(page, calibrateFromScale("1:100")));
    await act(async () => {
      await result.current.analyze(async () => readAnalysis(recorded.analyze));
    });
    act(() => result.current.propose("r2"));
    act(() => vi.advanceTimersByTime(500));
    act(() => result.current.moveVertex(0, { x: 450, y: 50 }));
    let accepted: ReturnType<typeof result.current.accept> = null;
    act(() => {
      accepted = result.current.accept();
    });
    expect(accepted!.evidence).toBe(KO_DICTIONARY.ax1.evidenceDrawn);
    expect(result.current.measurements).toHaveLength(1);
  });
});
