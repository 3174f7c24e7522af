// What a press on the canvas does to the AI layers before any tool sees it: grab a vertex of
// the outline being edited, put a vertex on its edge, or pick a region the analysis found.
import type { Point } from "../../markups/markup";
import { polygonArea } from "../../markups/measurement";
import type { AiLayerInput } from "../painter/aiLayers";
import { insideEvenOdd, segmentDistance } from "../tools/hitTest";
import { toPage, toScreen, type ViewportState } from "./view";

/** Screen px within which a vertex is grabbed. */
export const VERTEX_REACH_PX = 12;
/** Screen px within which a press on an edge adds a vertex there. */
export const EDGE_REACH_PX = 8;

export type AiPress =
  | { kind: "vertex"; index: number }
  | { kind: "edge"; after: number }
  | { kind: "region"; id: string };

/** The vertex of `poly` (page units) nearest to `screen`, when within reach. */
export function vertexNear(poly: readonly Point[], screen: Point, view: ViewportState): number | null {
  let best: number | null = null;
  let bestDistance = VERTEX_REACH_PX;
  poly.forEach((p, i) => {
    const s = toScreen(view, p);
    const d = Math.hypot(s.x - screen.x, s.y - screen.y);
    if (d <= bestDistance) {
      best = i;
      bestDistance = d;
    }
  });
  return best;
}

export function aiPress(ai: AiLayerInput | undefined, screen: Point, view: ViewportState): AiPress | null {
  const outline = ai?.outlineEdit?.poly;
  if (outline && outline.length >= 2) {
    const index = vertexNear(outline, screen, view);
    if (index !== null) return { kind: "vertex", index };
    const pts = outline.map((p) => toScreen(view, p));
    for (let i = 0; i < pts.length; i++) {
      const a = pts[i]!;
      const b = pts[(i + 1) % pts.length]!;
      if (segmentDistance(screen, a.x, a.y, b.x, b.y) <= EDGE_REACH_PX) return { kind: "edge", after: i };
    }
  }
  const regions = ai?.estimate?.detectedRegions ?? [];
  if (!ai?.estimate?.onRegionClick) return null;
  const page = toPage(view, screen);
  // Rooms lie inside the slab's outline: the smallest region under the press is the one
  // meant, the one painted last among equals.
  let picked: { id: string; area: number } | null = null;
  for (const region of regions) {
    if (region.poly.length < 3 || !insideEvenOdd(region.poly, page)) continue;
    const area = polygonArea(region.poly);
    if (!picked || area <= picked.area) picked = { id: region.id, area };
  }
  return picked && { kind: "region", id: picked.id };
}
