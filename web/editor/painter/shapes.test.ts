import { describe, expect, it } from "vitest";
import { drawArrowhead, traceRevisionCloud } from "./shapes";

function recorder() {
  const arcs: { x: number; y: number; r: number; start: number; end: number; anticlockwise: boolean }[] = [];
  const lines: [number, number][] = [];
  const ctx = {
    beginPath() {},
    moveTo(x: number, y: number) { lines.push([x, y]); },
    lineTo(x: number, y: number) { lines.push([x, y]); },
    arc(x: number, y: number, r: number, start: number, end: number, anticlockwise = false) { arcs.push({ x, y, r, start, end, anticlockwise }); },
    closePath() {},
    stroke() {},
    fill() {},
  };
  return { ctx, arcs, lines };
}

/** The point halfway along an arc as canvas draws it. */
function middle({ x, y, r, start, end, anticlockwise }: ReturnType<typeof recorder>["arcs"][number]) {
  let sweep = end - start;
  if (!anticlockwise && sweep <= 0) sweep += 2 * Math.PI;
  if (anticlockwise && sweep >= 0) sweep -= 2 * Math.PI;
  const angle = start + sweep / 2;
  return { x: x + r * Math.cos(angle), y: y + r * Math.sin(angle) };
}

describe("painter shapes", () => {
  it.each([
    ["clockwise", [[0, 0], [40, 0], [40, 40], [0, 40]]],
    ["anticlockwise", [[0, 0], [0, 40], [40, 40], [40, 0]]],
  ])("bulges a %s cloud away from its centre, two scallops an edge", (_name, corners) => {
    const { ctx, arcs } = recorder();
    traceRevisionCloud(ctx, corners.map(([x, y]) => ({ x: x!, y: y! })), 9, true);
    expect(arcs).toHaveLength(8);
    for (const arc of arcs) {
      const m = middle(arc);
      expect(arc.r).toBe(10);
      expect(m.x < -1e-9 || m.x > 40 + 1e-9 || m.y < -1e-9 || m.y > 40 + 1e-9).toBe(true);
    }
  });

  it("puts the arrowhead's tip on the end with its base size px back", () => {
    const { ctx, lines } = recorder();
    drawArrowhead(ctx, { x: 0, y: 0 }, { x: 20, y: 0 }, 12);
    expect(lines).toEqual([[20, 0], [8, 6], [8, -6]]);
  });
});
