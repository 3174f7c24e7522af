import { afterEach, describe, expect, it, vi } from "vitest";
import { recordingContext } from "../painter/recordingContext";
import { LAYER_MARGIN_PX, ViewLayer, type LayerPaint, type StandIn } from "./layers";
import type { ScreenRect } from "./view";

const SIZE = { width: 400, height: 300 };
const surface = recordingContext();

class FakeOffscreenCanvas {
  constructor(
    public width: number,
    public height: number,
  ) {}
  getContext() {
    return surface.ctx;
  }
  transferToImageBitmap() {
    return { width: this.width, height: this.height, close() {} };
  }
}

afterEach(() => vi.unstubAllGlobals());

function harness() {
  vi.stubGlobal("OffscreenCanvas", FakeOffscreenCanvas);
  const layer = new ViewLayer(false);
  const screen = recordingContext();
  const painted: { onSurface: boolean; area: ScreenRect }[] = [];
  const draw = (panX: number, content: unknown, keep = false) => {
    const paint: LayerPaint = (ctx, area) => painted.push({ onSurface: ctx === surface.ctx, area });
    layer.draw(screen.ctx, { zoom: 1, panX, panY: 0 }, SIZE, 1, [content], paint, keep);
  };
  return { layer, draw, painted, copies: () => screen.named("drawImage").map((c) => c.args.slice(1)) };
}

describe("ViewLayer", () => {
  it("paints new content onto the screen, keeps it once it repeats and copies it while panning", () => {
    const { draw, painted, copies } = harness();
    const all = { left: -LAYER_MARGIN_PX, top: -LAYER_MARGIN_PX, width: SIZE.width + 2 * LAYER_MARGIN_PX, height: SIZE.height + 2 * LAYER_MARGIN_PX };
    draw(0, "a");
    expect(painted).toEqual([{ onSurface: false, area: { left: 0, top: 0, ...SIZE } }]);
    draw(0, "a");
    draw(40, "a");
    expect(painted.slice(1)).toEqual([{ onSurface: true, area: all }]);
    expect(copies()).toEqual([[-LAYER_MARGIN_PX, -LAYER_MARGIN_PX], [40 - LAYER_MARGIN_PX, -LAYER_MARGIN_PX]]);
    // Past the margin only the uncovered strip on the left is painted, then copied in place.
    draw(340, "a");
    expect(painted.slice(2)).toEqual([{ onSurface: true, area: { ...all, width: 340 } }]);
    expect(copies().at(-1)).toEqual([-LAYER_MARGIN_PX, -LAYER_MARGIN_PX]);
    draw(340, "b");
    expect(painted.at(-1)).toEqual({ onSurface: false, area: { left: 0, top: 0, ...SIZE } });
  });

  it("paints its content again after invalidate, even at the same view", () => {
    const { layer, draw, painted } = harness();
    draw(0, "a");
    draw(0, "a");
    draw(0, "a");
    expect(painted.map((p) => p.onSurface)).toEqual([false, true]);
    layer.invalidate();
    draw(0, "a");
    draw(0, "a");
    expect(painted.map((p) => p.onSurface)).toEqual([false, true, false, true]);
    // While a remote cursor moves, the next frame shows the same content: kept at once.
    draw(0, "b", true);
    draw(0, "b", true);
    expect(painted.map((p) => p.onSurface)).toEqual([false, true, false, true, true]);
  });

  it("paints changed content of the same source a band a frame while the last painting stands in, scaled", () => {
    const { layer, painted } = harness();
    const screen = recordingContext();
    const standIn: StandIn = { of: "page 1", backdrop: "#eee" };
    const draw = (zoom: number, content: unknown, source = standIn) => {
      const paint: LayerPaint = (ctx, area) => painted.push({ onSurface: ctx === surface.ctx, area });
      layer.draw(screen.ctx, { zoom, panX: 0, panY: 0 }, SIZE, 1, [content], paint, false, source);
    };
    draw(1, "a");
    draw(1, "a");
    const width = SIZE.width + 2 * LAYER_MARGIN_PX;
    const band = (top: number, height: number) => ({ onSurface: true, area: { left: -LAYER_MARGIN_PX, top: top - LAYER_MARGIN_PX, width, height } });
    // Zoomed out: the last painting, halved, does not cover the view, so the backdrop goes under it.
    draw(0.5, "a");
    expect(layer.pending).toBe(true);
    expect(screen.named("fillRect").map((c) => c.fillStyle)).toEqual(["#eee"]);
    expect(screen.named("drawImage").at(-1)!.args.slice(1)).toEqual([-LAYER_MARGIN_PX / 2, -LAYER_MARGIN_PX / 2, width / 2, (SIZE.height + 2 * LAYER_MARGIN_PX) / 2]);
    // The frame that starts the painting draws the stand-in only; the bands follow.
    expect(painted).toHaveLength(2);
    draw(0.5, "a");
    expect(layer.pending).toBe(true);
    draw(0.5, "a");
    expect(layer.pending).toBe(false);
    // The bands cover the whole layer, row after row, and the finished painting shows in its place.
    expect(painted.slice(2)).toEqual([band(0, 256), band(256, 256), band(512, 256), band(768, SIZE.height + 2 * LAYER_MARGIN_PX - 768)]);
    expect(screen.named("drawImage").slice(-4).map((c) => c.args.slice(1))).toEqual([0, 256, 512, 768].map((top) => [-LAYER_MARGIN_PX, top - LAYER_MARGIN_PX]));
    // Another page's painting never stands in: the new one is painted straight.
    draw(1, "b", { of: "page 2", backdrop: "#eee" });
    expect(layer.pending).toBe(false);
    expect(painted.at(-1)).toEqual({ onSurface: false, area: { left: 0, top: 0, ...SIZE } });
  });
});
