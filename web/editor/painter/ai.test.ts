import { describe, expect, it } from "vitest";
import { readAnswer, readFindings, readSuggestion } from "../../assistant/answers";
import recorded from "../../assistant/fixtures/answers.json";
import type { Finding, Suggestion } from "../../assistant/types";
import { paintAiSuggestions, paintAnswers, paintFindings } from "./ai";
import { paintEstimateLayer, type EstimateLayerState } from "./aiEstimate";
import { aiLayersAnimate, type AiLayerInput } from "./aiLayers";
import { recordingContext, type DrawCall } from "./recordingContext";

const rect = { left: 10, top: 20, width: 1000, height: 500 };
const texts = (calls: DrawCall[]) => calls.filter((c) => c.name === "fillText").map((c) => c.args[0]);
const strokes = (calls: DrawCall[]) => calls.filter((c) => c.name === "stroke");
const dashes = (calls: DrawCall[]) => calls.filter((c) => c.name === "setLineDash").map((c) => c.args[0]);

describe("paintAiSuggestions", () => {
  const base = readSuggestion(recorded.measure);
  const of = (status: Suggestion["status"]): Suggestion => ({ ...base, status });

  it("draws pending suggestions dashed and accepted ones solid, skips rejected, and labels at the centroid", () => {
    const pending = recordingContext();
    paintAiSuggestions(pending.ctx, [of("pending"), of("rejected")], rect);
    expect(strokes(pending.calls)).toHaveLength(1);
    expect(strokes(pending.calls)[0]).toMatchObject({ strokeStyle: "#8B5CF6", lineWidth: 2 });
    expect(dashes(pending.calls)[0]).toEqual([8, 5]);
    // Evidence 0.1..0.4 × 0.2..0.5 of a 1000 × 500 page at (10, 20): centre (260, 195).
    const label = pending.named("fillText")[0]!;
    expect(label.args).toEqual(["24.50 ㎡ (1:100)", 260, 195]);
    expect(label.font).toBe("600 14px system-ui, -apple-system, sans-serif");
    const accepted = recordingContext();
    paintAiSuggestions(accepted.ctx, [of("accepted")], rect);
    expect(strokes(accepted.calls)[0]).toMatchObject({ strokeStyle: "rgba(139,92,246,0.6)", lineWidth: 1.5 });
    expect(accepted.named("fill")[0]!.fillStyle).toBe("rgba(139,92,246,0.05)");
  });
});

describe("paintFindings", () => {
  const findings = readFindings(recorded.review);
  const [chain, cover, unreadable] = findings as [Finding, Finding, Finding];

  it("colours by severity, badges the output type and skips findings without a region", () => {
    const rec = recordingContext();
    paintFindings(rec.ctx, findings, rect);
    expect(strokes(rec.calls).map((c) => c.strokeStyle)).toEqual(["#EF4444", "#F59E0B"]);
    expect(texts(rec.calls)).toEqual(["모순", "이상치"]);
    expect(unreadable.region).toEqual([]);
  });

  it("makes the hovered finding solid and wider with a glow, an accepted one thin", () => {
    const rec = recordingContext();
    paintFindings(rec.ctx, [chain, { ...cover, status: "accepted" }, { ...cover, id: "r", status: "rejected" }], rect, chain.id);
    const [hovered, accepted] = strokes(rec.calls);
    expect(hovered).toMatchObject({ lineWidth: 3.5 });
    expect(accepted).toMatchObject({ lineWidth: 1.5 });
    expect(dashes(rec.calls).slice(0, 2)).toEqual([[], []]);
    expect(rec.named("fill")[0]!.fillStyle).toBe("rgba(239,68,68,0.2)");
  });
});

describe("paintAnswers", () => {
  it("pulses a ring around each located answer and labels it", () => {
    const answer = readAnswer(recorded.qa);
    const rec = recordingContext();
    paintAnswers(rec.ctx, [answer], rect, 0);
    // Frame 0: sin 0 = 0, so the pulse is half way: ring radius 9 + 4.
    const arcs = rec.named("arc").map((c) => c.args.slice(0, 3));
    expect(arcs).toEqual([[310, 170, 13], [310, 170, 5]]);
    expect(rec.named("stroke")[1]!.strokeStyle).toBe("rgba(139,92,246,0.4)");
    expect(texts(rec.calls)).toEqual(["거실"]);
  });
});

describe("paintEstimateLayer", () => {
  const square = [{ x: 0, y: 0 }, { x: 100, y: 0 }, { x: 100, y: 100 }, { x: 0, y: 100 }];
  const state = (patch: Partial<EstimateLayerState>): EstimateLayerState => ({ detectedRegions: [], measurements: [], suggestion: null, ...patch });

  it("pulses a detected region's ring only during the first 70 % of its cycle", () => {
    const early = recordingContext();
    paintEstimateLayer(early.ctx, state({ detectedRegions: [{ id: "r1", poly: square }] }), 1, { x: 0, y: 0 }, 54);
    expect(early.named("arc").map((c) => c.args[2])).toEqual([16 * (0.4 + 0.7 * 0.5), 4]);
    const late = recordingContext();
    paintEstimateLayer(late.ctx, state({ detectedRegions: [{ id: "r1", poly: square }] }), 1, { x: 0, y: 0 }, 80);
    expect(late.named("arc").map((c) => c.args[2])).toEqual([4]);
  });

  it("shows a measuring proposal as a moving dashed outline without a card", () => {
    const rec = recordingContext();
    paintEstimateLayer(rec.ctx, state({ suggestion: { status: "measuring", poly: square, area: 0, thickness: 0.24, vol: 0 } }), 2, { x: 5, y: 5 }, 10);
    expect(dashes(rec.calls)).toContainEqual([12, 7]);
    expect(texts(rec.calls)).toEqual([]);
    expect(rec.named("moveTo")[0]!.args).toEqual([5, 5]);
  });

  it("draws editing handles and the quantity cards of the proposal and the accepted measurements", () => {
    const rec = recordingContext();
    paintEstimateLayer(
      rec.ctx,
      state({
        measurements: [{ poly: square, area: 12, thickness: 0.24, vol: 2.88 }],
        suggestion: { status: "editing", poly: square, area: 1234.5, thickness: 0.24, vol: 296.28 },
      }),
      1,
      { x: 0, y: 0 },
      0,
    );
    expect(texts(rec.calls)).toEqual(["12.00 ㎡", "× 0.24m = 2.88 ㎥", "1,234.50 ㎡", "× 0.24m = 296.28 ㎥"]);
    const radii = rec.named("arc").map((c) => c.args[2]);
    expect(radii).toEqual([4.5, 4.5, 4.5, 4.5, 7, 7, 7, 7]);
    const cards = rec.named("fill").filter((c) => c.fillStyle === "#0a865d" || c.fillStyle === "#6e56cf");
    expect(cards.map((c) => c.fillStyle)).toEqual(["#0a865d", "#6e56cf"]);
  });
});

describe("aiLayersAnimate", () => {
  const square = [{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 1, y: 1 }];
  it.each<[string, AiLayerInput | undefined, boolean]>([
    ["nothing", undefined, false],
    ["findings only", { findings: readFindings(recorded.review) }, false],
    ["a located answer", { answers: [readAnswer(recorded.qa)] }, true],
    ["detected regions", { estimate: { detectedRegions: [{ id: "r", poly: square }], measurements: [], suggestion: null } }, true],
    ["a measuring proposal", { estimate: { detectedRegions: [], measurements: [], suggestion: { status: "measuring", poly: square, area: 0, thickness: 0.24, vol: 0 } } }, true],
    ["a settled proposal", { estimate: { detectedRegions: [], measurements: [], suggestion: { status: "proposed", poly: square, area: 1, thickness: 0.24, vol: 0.24 } } }, false],
  ])("%s → %s", (_name, ai, expected) => expect(aiLayersAnimate(ai)).toBe(expected));
});
