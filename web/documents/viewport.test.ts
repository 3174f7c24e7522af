import { describe, expect, it } from "vitest";
import { CoordinateSystem } from "./coordinateSystem";
import { Viewport } from "./viewport";

describe("Viewport", () => {
  it("clamps zoom and keeps the anchor fixed", () => {
    const viewport = new Viewport();
    viewport.setZoom(100);
    expect(viewport.getState().zoom).toBe(20);
    const anchored = new Viewport();
    anchored.setZoom(2, { x: 100, y: 0 });
    expect(anchored.getState()).toEqual({ zoom: 2, panX: -100, panY: 0 });
    anchored.setZoom(0.001);
    expect(anchored.getState()).toEqual({ zoom: 0.05, panX: -100, panY: 0 });
  });

  it("fits by width and centres vertically", () => {
    const viewport = new Viewport();
    viewport.fitToContainer({ width: 200, height: 100 }, { width: 400, height: 600 });
    expect(viewport.getState()).toEqual({ zoom: 2, panX: 0, panY: 200 });
    viewport.pan(5, -5);
    expect(viewport.getTransform()).toEqual([2, 0, 0, 2, 5, 195]);
  });

  it("notifies listeners in order with copies until removed", () => {
    const viewport = new Viewport();
    const seen: string[] = [];
    const removeFirst = viewport.onChange((s) => {
      seen.push(`a${s.panX}`);
      s.panX = 999;
    });
    viewport.onChange((s) => seen.push(`b${s.panX}`));
    viewport.pan(1, 0);
    removeFirst();
    viewport.pan(1, 0);
    expect(seen).toEqual(["a1", "b1", "b2"]);
  });
});

describe("CoordinateSystem", () => {
  it("round-trips through a zoomed, panned view with the page flipped", () => {
    const viewport = new Viewport();
    viewport.setZoom(2);
    viewport.pan(10, 20);
    const coords = new CoordinateSystem(viewport, new Map([[0, { width: 595, height: 842 }]]));
    expect(coords.pixelToPdfPoint({ x: 110, y: 220 }, 0)).toEqual({ x: 50, y: 742 });
    expect(coords.pdfPointToPixel({ x: 50, y: 742 }, 0)).toEqual({ x: 110, y: 220 });
    expect(coords.pixelToPdfPoint({ x: 110, y: 220 }, 7)).toEqual({ x: 50, y: 100 });
  });

  it("converts points and millimetres", () => {
    const coords = new CoordinateSystem(new Viewport());
    expect(coords.pdfPointToMm(72)).toBe(25.4);
    expect(coords.mmToPdfPoint(25.4)).toBe(72);
  });
});
