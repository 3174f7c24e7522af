import { describe, expect, it } from "vitest";
import { MAX_CANVAS_SIDE } from "../../documents/cadDocument";
import {
  centerOn,
  clampPan,
  classifyWheel,
  fitView,
  pinchView,
  renderScale,
  toPage,
  toScreen,
  zoomAbout,
  zoomPercent,
} from "./view";

const container = { width: 1000, height: 800 };
const wheel = { deltaX: 0, deltaY: 0, deltaMode: 0, ctrlKey: false, metaKey: false, shiftKey: false };

describe("page canvas view", () => {
  it("renders within 64 Mpx and within the canvas side limit", () => {
    expect(renderScale({ width: 5000, height: 5000 }, 1)).toBeCloseTo(1.6, 10);
    expect(renderScale({ width: 5000, height: 5000 }, 3)).toBeCloseTo(1.6, 10);
    expect(renderScale({ width: 600, height: 800 }, 1)).toBe(2);
    // A long strip stays under 64 Mpx but would exceed the side limit at the area scale.
    const strip = { width: 40_000, height: 400 };
    expect(strip.width * renderScale(strip, 2)).toBeLessThanOrEqual(MAX_CANVAS_SIDE);
  });

  it("fits at 0.9 of the tighter side, centred, and shows 100 % there", () => {
    const view = fitView(container, { width: 500, height: 500 });
    expect(view.zoom).toBeCloseTo(1.44);
    expect(view.panX).toBeCloseTo((1000 - 720) / 2);
    expect(view.panY).toBeCloseTo((800 - 720) / 2);
    expect(zoomPercent(view.zoom, view.zoom)).toBe(100);
  });

  it("keeps zoom within 0.05 … 20 and the anchor fixed", () => {
    const view = { zoom: 1, panX: 10, panY: 20 };
    const anchor = { x: 300, y: 200 };
    const before = toPage(view, anchor);
    const zoomed = zoomAbout(view, 3, anchor);
    expect(toScreen(zoomed, before).x).toBeCloseTo(anchor.x);
    expect(toScreen(zoomed, before).y).toBeCloseTo(anchor.y);
    expect(zoomAbout(view, 1e6, anchor).zoom).toBe(20);
    expect(zoomAbout(view, 1e-6, anchor).zoom).toBe(0.05);
    expect(centerOn({ zoom: 0.1, panX: 0, panY: 0 }, container, { x: 100, y: 100 })).toEqual({ zoom: 0.5, panX: 450, panY: 350 });
  });

  it("keeps the pan margin of the page on screen", () => {
    const page = { width: 1000, height: 1000 };
    // margin = min(160, max(96, 0.25 × 800)) = 160
    expect(clampPan({ zoom: 1, panX: -5000, panY: 5000 }, container, page)).toEqual({ zoom: 1, panX: 160 - 1000, panY: 800 - 160 });
    expect(clampPan({ zoom: 1, panX: 5000, panY: -5000 }, { width: 300, height: 300 }, page)).toEqual({ zoom: 1, panX: 300 - 96, panY: 96 - 1000 });
  });

  it.each([
    ["ctrl + pixel delta zooms smoothly", { ctrlKey: true, deltaY: 100 }, { kind: "pinch", factor: Math.exp(-0.8) }],
    ["cmd + line delta zooms with the line constant", { metaKey: true, deltaY: -1, deltaMode: 1 }, { kind: "pinch", factor: Math.exp(0.12) }],
    ["a trackpad pans", { deltaX: 4, deltaY: 9 }, { kind: "pan", dx: 4, dy: 9 }],
    ["shift pans sideways", { shiftKey: true, deltaY: 3, deltaMode: 1 }, { kind: "pan", dx: 3, dy: 0 }],
    ["a wheel step zooms in", { deltaY: -3, deltaMode: 1 }, { kind: "step", factor: 1.15 }],
    ["a wheel step zooms out", { deltaY: 3, deltaMode: 1 }, { kind: "step", factor: 1 / 1.15 }],
  ])("%s", (_name, input, expected) => {
    const action = classifyWheel({ ...wheel, ...input });
    expect(action.kind).toBe(expected.kind);
    for (const [key, value] of Object.entries(expected)) if (typeof value === "number") expect((action as unknown as Record<string, number>)[key]).toBeCloseTo(value);
  });

  it("keeps the page point under the pinch midpoint", () => {
    const start = { distance: 100, midpoint: { x: 400, y: 300 }, view: { zoom: 2, panX: 50, panY: -20 } };
    const anchor = toPage(start.view, start.midpoint);
    const view = pinchView(start, 150, { x: 420, y: 310 });
    expect(view.zoom).toBe(3);
    expect(toScreen(view, anchor).x).toBeCloseTo(420);
    expect(toScreen(view, anchor).y).toBeCloseTo(310);
  });
});
