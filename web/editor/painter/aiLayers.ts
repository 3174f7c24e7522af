// The AI layers in their paint order, and whether they animate (so the canvas keeps painting).
import type { Answer, Finding, Suggestion } from "../../assistant/types";
import type { Point } from "../../markups/markup";
import type { ScreenRect } from "../canvas/view";
import { paintAiSuggestions, paintAnswers, paintFindings } from "./ai";
import { paintEstimateLayer, type EstimateLayerState } from "./aiEstimate";

/** An AI outline open for editing on the canvas (page units); each gesture is one step of undo. */
export interface OutlineEdit {
  poly: readonly Point[];
  /** A vertex is pressed; its drag follows through onVertexDrag. */
  onGrab(index: number): void;
  onVertexDrag(index: number, point: Point): void;
  /** A press on the edge after vertex `after` puts a vertex there, which the drag then moves. */
  onVertexInsert(after: number, point: Point): void;
  onVertexRemove(index: number): void;
}

export interface AiLayerInput {
  suggestions?: readonly Suggestion[];
  /** The suggestion whose outline is being edited: it shows its vertex handles. */
  editingSuggestionId?: string | null;
  findings?: readonly Finding[];
  hoveredFindingId?: string | null;
  answers?: readonly Answer[];
  estimate?: (EstimateLayerState & { onRegionClick?(id: string): void }) | null;
  outlineEdit?: OutlineEdit | null;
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
  if (ai.suggestions?.length) paintAiSuggestions(ctx, ai.suggestions, rect, ai.editingSuggestionId);
  if (ai.findings?.length) paintFindings(ctx, ai.findings, rect, ai.hoveredFindingId);
  if (ai.answers?.length) paintAnswers(ctx, ai.answers, rect, frame);
  if (ai.estimate) paintEstimateLayer(ctx, ai.estimate, zoom, pan, frame);
}
