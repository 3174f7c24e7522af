// The AI layers in their paint order, and whether they animate (so the canvas keeps painting).
import type { Answer, Finding, Suggestion } from "../../assistant/types";
import type { Point } from "../../markups/markup";
import type { ScreenRect } from "../canvas/view";
import { paintAiSuggestions, paintAnswers, paintFindings } from "./ai";
import { paintEstimateLayer, type EstimateLayerState } from "./aiEstimate";

export interface AiLayerInput {
  suggestions?: readonly Suggestion[];
  findings?: readonly Finding[];
  hoveredFindingId?: string | null;
  answers?: readonly Answer[];
  estimate?: EstimateLayerState | null;
}

export function aiLayersAnimate(ai: AiLayerInput | undefined): boolean {
  if (!ai) return false;
  const estimate = ai.estimate;
  return (
    !!ai.answers?.some((a) => a.locations.length > 0) ||
    !!estimate?.detectedRegions.length ||
    estimate?.suggestion?.status === "measuring"
  );
}

export function paintAiLayers(ctx: CanvasRenderingContext2D, ai: AiLayerInput, rect: ScreenRect, zoom: number, pan: Point, frame: number): void {
  if (ai.suggestions?.length) paintAiSuggestions(ctx, ai.suggestions, rect);
  if (ai.findings?.length) paintFindings(ctx, ai.findings, rect, ai.hoveredFindingId);
  if (ai.answers?.length) paintAnswers(ctx, ai.answers, rect, frame);
  if (ai.estimate) paintEstimateLayer(ctx, ai.estimate, zoom, pan, frame);
}
