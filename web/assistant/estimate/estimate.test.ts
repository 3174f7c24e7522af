import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { calibrateFromScale } from "../../markups/calibration";
import { readAnalysis } from "../answers";
import recorded from "../fixtures/answers.json";
import { AXNoCredentialError, AxProxyError } from "../proxy";
import type { Analysis } from "../types";
import { areaSqmOf, createAx1EstimateStore, MEASURING_DELAY_MS, NO_DETECTED_SCALE } from "./estimateStore";
import { detectScalePreset } from "./scale";

const page = { width: 1000, height: 1000 };
const analysis = (patch: Partial<Analysis> = {}): Analysis => ({ ...readAnalysis(recorded.analyze), ...patch });

function store(calibration = calibrateFromScale("1:100")) {
  return createAx1EstimateStore({ pageSize: page, calibration, drawnEvidence: "손으로 고침" });
}

async function ready(s: ReturnType<typeof store>, a: Analysis = analysis()) {
  await s.analyze(async () => a);
  return s;
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("detected scale", () => {
  it.each([
    ["S=1/95", "1:100"],
    ["1:50", "1:50"],
    ["축척 1 : 1,000", "1:1000"],
    ["SCALE 1/75", "1:50"],
    ["1:0", null],
    ["1:..", null],
    ["NTS", null],
    ["", null],
  ])("%s → %s", (text, preset) => expect(detectScalePreset(text)).toBe(preset));

  it("applies the read scale as a calibration, and fails without one", async () => {
    const s = await ready(store(), analysis({ scale: "S=1/95" }));
    expect(s.applyScale().pdfPointsPerMm).toBeCloseTo(calibrateFromScale("1:100").pdfPointsPerMm);
    const none = await ready(store(), analysis({ scale: "" }));
    expect(() => none.applyScale()).toThrow(NO_DETECTED_SCALE);
  });
});

describe("analysis", () => {
  it("ends ready, no-credential on 503 or error with the message", async () => {
    const s = store();
    await s.analyze(async () => {
      throw new AXNoCredentialError("OCR 데이터 없음");
    });
    expect(s.getState()).toMatchObject({ analysisStatus: "no-credential", analysisError: null });
    await s.analyze(async () => {
      throw new AxProxyError("AI proxy error 500: 실패", 500, "실패");
    });
    expect(s.getState()).toMatchObject({ analysisStatus: "error", analysisError: "AI proxy error 500: 실패" });
    await s.analyze(async () => analysis());
    expect(s.getState().analysisStatus).toBe("ready");
  });

  it("ignores a second run while one is running", async () => {
    const s = store();
    let finish!: (a: Analysis) => void;
    const first = s.analyze(() => new Promise((resolve) => (finish = resolve)));
    let secondRan = false;
    await s.analyze(async () => {
      secondRan = true;
      return analysis();
    });
    expect(secondRan).toBe(false);
    finish(analysis());
    await first;
    expect(s.getState().analysisStatus).toBe("ready");
  });

  it("drops a late analysis after reset and lets the new page analyse at once", async () => {
    const s = store();
    let finishOld!: (a: Analysis) => void;
    let signal!: AbortSignal;
    const old = s.analyze((sig) => {
      signal = sig;
      return new Promise((resolve) => (finishOld = resolve));
    });
    s.reset();
    expect(signal.aborted).toBe(true);
    await s.analyze(async () => analysis({ scale: "1:200", regions: [] }));
    finishOld(analysis());
    await old;
    expect(s.getState().analysis).toMatchObject({ scale: "1:200", regions: [] });
  });
});

describe("proposals", () => {
  it("stays measuring for 499 ms and is proposed at 500 ms", async () => {
    const s = await ready(store());
    s.propose("r1");
    expect(s.getState().detectionVisible).toBe(false);
    vi.advanceTimersByTime(MEASURING_DELAY_MS - 1);
    expect(s.getState().suggestion).toMatchObject({ status: "measuring", area: 0, vol: 0 });
    vi.advanceTimersByTime(1);
    expect(s.getState().suggestion).toMatchObject({ status: "proposed", regionId: "r1", area: 30, vol: 6.3, thickness: 0.21, evidence: "외곽선 · THK 210" });
  });

  it("cancels the first proposal's change when another region is proposed within the delay", async () => {
    const s = await ready(store());
    s.propose("r1");
    vi.advanceTimersByTime(300);
    s.propose("r2");
    vi.advanceTimersByTime(300);
    expect(s.getState().suggestion).toMatchObject({ regionId: "r2", status: "measuring" });
    vi.advanceTimersByTime(200);
    expect(s.getState().suggestion).toMatchObject({ regionId: "r2", status: "proposed" });
  });

  it("takes the first region for \"deck\" when the primary names none", async () => {
    const a = analysis();
    const s = await ready(store(), { ...a, primary: { ...a.primary!, regionId: undefined } });
    s.propose("deck");
    vi.advanceTimersByTime(MEASURING_DELAY_MS);
    expect(s.getState().suggestion).toMatchObject({ regionId: "r1", label: "거실", conf: 0.7 });
  });

  it("measures a region without dimension texts at the page's calibration, not the proxy's area", async () => {
    const s = await ready(store());
    s.propose("r2");
    vi.advanceTimersByTime(MEASURING_DELAY_MS);
    const proposal = s.getState().suggestion!;
    // 200 × 200 page units at 1:100.
    const expected = areaSqmOf(proposal.poly, calibrateFromScale("1:100"));
    expect(proposal.area).toBeCloseTo(expected);
    expect(proposal.area).not.toBe(99);
    expect(proposal.vol).toBeCloseTo(expected * 0.21);
    expect(proposal.label).toBe("거실");
    expect(proposal.evidence).toBe(`영역 — 치수 미상 기준 면적 ${expected.toFixed(1)}㎡`);
  });

  it("does not show the proxy's text for a primary outline whose area was recomputed", async () => {
    const a = analysis();
    const s = await ready(store(), { ...a, primary: { ...a.primary!, regionId: "r2", evidence: "외곽선 · 면적 99㎡" } });
    s.propose("deck");
    vi.advanceTimersByTime(MEASURING_DELAY_MS);
    const proposal = s.getState().suggestion!;
    expect(proposal.evidence).toBe(`영역 — 치수 미상 기준 면적 ${proposal.area.toFixed(1)}㎡`);
    expect(proposal.conf).toBe(0.7);
  });

  it("falls back to the band with finite numbers when the analysis has no regions", async () => {
    const s = await ready(store(), { scale: "1:100", scaleConfidence: 0.5, regions: [] });
    s.propose("deck");
    vi.advanceTimersByTime(MEASURING_DELAY_MS);
    const proposal = s.getState().suggestion!;
    expect(proposal.poly).toEqual([{ x: 100, y: 250 }, { x: 900, y: 250 }, { x: 900, y: 450 }, { x: 100, y: 450 }]);
    expect(Number.isFinite(proposal.area) && proposal.area > 0).toBe(true);
    expect(Number.isFinite(proposal.vol)).toBe(true);
    expect(proposal.label).toBe("바닥판 슬래브");
    expect(proposal.thickness).toBe(0.24);
  });

  it("recomputes area and volume when a vertex moves at 1:100", async () => {
    const s = await ready(store());
    s.propose("r1");
    vi.advanceTimersByTime(MEASURING_DELAY_MS);
    s.toggleEdit();
    expect(s.getState().suggestion!.status).toBe("editing");
    // r1 is 400 × 400 page units; pulling one corner out makes it 400 × 400 + a triangle of 400 × 100 / 2.
    s.moveVertex(2, { x: 600, y: 500 });
    const proposal = s.getState().suggestion!;
    const mmPerUnit = 0.3528 * 100;
    const expected = ((400 * 400 + 20_000) * mmPerUnit ** 2) / 1_000_000;
    expect(proposal.area).toBeCloseTo(expected, 6);
    expect(proposal.vol).toBeCloseTo(expected * 0.21, 6);
    expect(proposal.edited).toBe(true);
    s.toggleEdit();
    expect(s.getState().suggestion!.status).toBe("proposed");
  });

  it("adds and removes vertices and undoes one gesture at a time", async () => {
    const s = await ready(store());
    s.propose("r1");
    vi.advanceTimersByTime(MEASURING_DELAY_MS);
    s.toggleEdit();
    const start = s.getState().suggestion!;
    const area = () => s.getState().suggestion!.area;
    // A press that moves nothing is no step; a drag of many moves is one.
    s.grabVertex();
    s.grabVertex();
    for (const x of [520, 560, 600]) s.moveVertex(2, { x, y: 500 });
    const dragged = area();
    s.insertVertex(0, { x: 300, y: 0 });
    expect(s.getState().suggestion!.poly).toHaveLength(5);
    expect(area()).toBeGreaterThan(dragged);
    s.removeVertex(1);
    s.removeVertex(1);
    expect(s.getState().suggestion!.poly).toHaveLength(3);
    s.removeVertex(0);
    expect(s.getState().suggestion!.poly).toHaveLength(3);

    for (const length of [4, 5]) {
      expect(s.undoOutline()).toBe(true);
      expect(s.getState().suggestion!.poly).toHaveLength(length);
    }
    expect(s.undoOutline()).toBe(true);
    expect(area()).toBeCloseTo(dragged, 9);
    expect(s.undoOutline()).toBe(true);
    expect(s.getState().suggestion).toEqual(start);
    expect(s.undoOutline()).toBe(false);
  });
});

describe("measurements", () => {
  it("accepts only a settled proposal and replaces an earlier measurement of the same region", async () => {
    const s = await ready(store());
    s.propose("r1");
    expect(s.accept()).toBeNull();
    vi.advanceTimersByTime(MEASURING_DELAY_MS);
    const first = s.accept()!;
    expect(first).toMatchObject({ regionId: "r1", source: "ai", area: 30, vol: 6.3 });
    expect(first.id).toMatch(/^m\d+$/);
    vi.advanceTimersByTime(5);
    s.propose("r1");
    vi.advanceTimersByTime(MEASURING_DELAY_MS);
    s.moveVertex(0, { x: 90, y: 90 });
    const second = s.accept()!;
    expect(second.evidence).toBe("손으로 고침");
    expect(s.getState().measurements.map((m) => m.id)).toEqual([second.id]);
    expect(s.getState()).toMatchObject({ suggestion: null, lastAccepted: second });
  });

  it("shows only regions not yet measured, while detection is visible", async () => {
    const s = await ready(store());
    expect(s.detectedRegions().map((r) => r.id)).toEqual(["r1", "r2"]);
    expect(s.detectedRegions()[0]!.poly[1]).toEqual({ x: 500, y: 100 });
    s.propose("r1");
    vi.advanceTimersByTime(MEASURING_DELAY_MS);
    s.accept();
    expect(s.detectedRegions()).toEqual([]);
    s.toggleDetection();
    expect(s.detectedRegions().map((r) => r.id)).toEqual(["r2"]);
    s.removeMeasurement(s.getState().measurements[0]!.id);
    expect(s.detectedRegions().map((r) => r.id)).toEqual(["r1", "r2"]);
  });

  it("rejects and resets", async () => {
    const s = await ready(store());
    s.propose("r1");
    s.reject();
    vi.advanceTimersByTime(MEASURING_DELAY_MS);
    expect(s.getState().suggestion).toBeNull();
    s.reset();
    expect(s.getState()).toMatchObject({ analysis: null, analysisStatus: "idle", measurements: [] });
  });
});
