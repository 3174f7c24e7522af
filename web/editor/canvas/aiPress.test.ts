import { describe, expect, it, vi } from "vitest";
import type { AiLayerInput, OutlineEdit } from "../painter/aiLayers";
import { aiPress } from "./aiPress";

// Page units at zoom 2, panned by (10, 20): screen = page × 2 + pan.
const view = { zoom: 2, panX: 10, panY: 20 };
const square = [{ x: 100, y: 100 }, { x: 200, y: 100 }, { x: 200, y: 200 }, { x: 100, y: 200 }];
const outline: OutlineEdit = { poly: square, onGrab: vi.fn(), onVertexDrag: vi.fn(), onVertexInsert: vi.fn(), onVertexRemove: vi.fn() };
const region = (id: string, x: number) => ({ id, poly: [{ x, y: 0 }, { x: x + 300, y: 0 }, { x: x + 300, y: 300 }, { x, y: 300 }] });
const room = { id: "room", poly: [{ x: 20, y: 20 }, { x: 60, y: 20 }, { x: 60, y: 60 }, { x: 20, y: 60 }] };
const estimate = (onRegionClick?: (id: string) => void) => ({ detectedRegions: [room, region("under", 0), region("over", 150)], measurements: [], suggestion: null, ...(onRegionClick && { onRegionClick }) });

describe("a press on the AI layers", () => {
  it.each<[string, AiLayerInput | undefined, { x: number; y: number }, ReturnType<typeof aiPress>]>([
    ["grabs the vertex within 12 px", { outlineEdit: outline }, { x: 210 + 11, y: 220 }, { kind: "vertex", index: 0 }],
    ["adds on the edge within 8 px", { outlineEdit: outline }, { x: 310, y: 220 + 7 }, { kind: "edge", after: 0 }],
    ["adds on the closing edge", { outlineEdit: outline }, { x: 210, y: 320 }, { kind: "edge", after: 3 }],
    ["passes a press inside the outline on", { outlineEdit: outline }, { x: 310, y: 320 }, null],
    ["picks the region on top", { estimate: estimate(() => {}) }, { x: 10 + 200 * 2, y: 20 + 100 * 2 }, { kind: "region", id: "over" }],
    ["picks the region under, outside the one on top", { estimate: estimate(() => {}) }, { x: 10 + 50 * 2, y: 20 + 100 * 2 }, { kind: "region", id: "under" }],
    ["picks a room inside a larger outline painted over it", { estimate: estimate(() => {}) }, { x: 10 + 40 * 2, y: 20 + 40 * 2 }, { kind: "region", id: "room" }],
    ["leaves regions to the tools when nothing takes the click", { estimate: estimate() }, { x: 10 + 200 * 2, y: 20 + 100 * 2 }, null],
    ["leaves the canvas to the tools without AI layers", undefined, { x: 0, y: 0 }, null],
  ])("%s", (_name, ai, screen, expected) => {
    expect(aiPress(ai, screen, view)).toEqual(expected);
  });
});
