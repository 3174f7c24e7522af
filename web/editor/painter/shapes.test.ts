import { describe, expect, it } from "vitest";
import { drawArrowhead, traceRevisionCloud } from "./shapes";

type Curve = { from: [number, number]; c1: [number, number]; c2: [number, number]; to: [number, number] };

function recorder() {
  const curves: Curve[] = [];
  const lines: [number, number][] = [];
  let at: [number, number] = [0, 0];
  const ctx = {
    beginPath() {},
    moveTo(x: number, y: number) { lines.push((at = [x, y])); },
    lineTo(x: number, y: number) { lines.push((at = [x, y])); },
    bezierCurveTo(x1: number, y1: number, x2: number, y2: number, x: number, y: number) {
      curves.push({ from: at, c1: [x1, y1], c2: [x2, y2], to: [x, y] });
      at = [x, y];
    },
    closePath() {},
    stroke() {},
    fill() {},
  };
  return { ctx, curves, lines };
}

/** The points of a cubic at a few parameters, as the canvas draws it. */
function samples({ from, c1, c2, to }: Curve): [number, number][] {
  return [0.25, 0.5, 0.75].map((t) => {
    const u = 1 - t;
    const f = (i: 0 | 1) => u * u * u * from[i] + 3 * u * u * t * c1[i] + 3 * u * t * t * c2[i] + t * t * t * to[i];
    return [f(0), f(1)];
  });
}

describe("painter shapes", () => {
  it.each([
    ["clockwise", [[0, 0], [40, 0], [40, 40], [0, 40]]],
    ["anticlockwise", [[0, 0], [0, 40], [40, 40], [40, 0]]],
  ])("bulges a %s cloud away from its centre, two round scallops an edge", (_name, corners) => {
    const { ctx, curves } = recorder();
    traceRevisionCloud(ctx, corners.map(([x, y]) => ({ x: x!, y: y! })), 9, true);
    // Two scallops of radius 10 on each edge, each half circle drawn as two quarter curves.
    expect(curves).toHaveLength(16);
    const centres = [[10, 0], [30, 0], [40, 10], [40, 30], [30, 40], [10, 40], [0, 30], [0, 10]];
    for (const curve of curves) {
      for (const [x, y] of samples(curve)) {
        expect(x < -1e-9 || x > 40 + 1e-9 || y < -1e-9 || y > 40 + 1e-9).toBe(true);
        const distance = Math.min(...centres.map(([cx, cy]) => Math.hypot(x - cx!, y - cy!)));
        expect(distance).toBeCloseTo(10, 2);
      }
    }
  });

  it("draws an edge too short to show a scallop as a straight line", () => {
    const { ctx, curves, lines } = recorder();
    traceRevisionCloud(ctx, [{ x: 0, y: 0 }, { x: 40, y: 0 }, { x: 40, y: 1 }], 9, false);
    expect(curves).toHaveLength(4);
    expect(lines.at(-1)).toEqual([40, 1]);
  });

  it("puts the arrowhead's tip on the end with its base size px back", () => {
    const { ctx, lines } = recorder();
    drawArrowhead(ctx, { x: 0, y: 0 }, { x: 20, y: 0 }, 12);
    expect(lines).toEqual([[20, 0], [8, 6], [8, -6]]);
  });
});
