import { describe, expect, it } from "vitest";
import { defaultHatchRect, hatchLines, leaderLineGeometry, normalizeHatchRect, rayBoxIntersection } from "./geometry";

describe("survey pin geometry", () => {
  it.each([
    ["ordered and rounded", { x0: 0.61234, y0: 0.4, x1: 0.2, y1: 0.1 }, { x0: 0.2, y0: 0.1, x1: 0.6123, y1: 0.4 }],
    ["clamped to the page", { x0: -0.2, y0: 0.5, x1: 0.3, y1: 1.4 }, { x0: 0, y0: 0.5, x1: 0.3, y1: 1 }],
    ["too thin", { x0: 0.1, y0: 0.1, x1: 0.1015, y1: 0.5 }, null],
    ["a value missing", { x0: 0.1, y0: 0.1, x1: 0.3 }, null],
    ["not finite", { x0: 0.1, y0: Number.NaN, x1: 0.3, y1: 0.4 }, null],
    ["a text", { x0: "0.1", y0: 0.1, x1: 0.3, y1: 0.4 }, null],
  ])("normalises a hatch rectangle: %s", (_name, raw, expected) => {
    expect(normalizeHatchRect(raw as never)).toEqual(expected);
  });

  it("puts the default hatch around the anchor", () => {
    expect(defaultHatchRect({ x: 0.5, y: 0.5 })).toEqual({ x0: 0.45, y0: 0.47, x1: 0.55, y1: 0.53 });
  });

  it("draws an arrow's head on the anchor and a reverse head pointing back at the balloon", () => {
    const arrow = leaderLineGeometry({ x: 0, y: 0 }, { x: 100, y: 0 }, 12.5, 11, 4.5, "arrow")!;
    expect(arrow.from).toEqual({ x: 12.5, y: 0 });
    expect(arrow.to).toEqual({ x: 89, y: 0 });
    expect(arrow.head).toEqual([{ x: 100, y: 0 }, { x: 89, y: 4.5 }, { x: 89, y: -4.5 }]);
    const reverse = leaderLineGeometry({ x: 0, y: 0 }, { x: 100, y: 0 }, 12.5, 11, 4.5, "reverse")!;
    expect(reverse.to).toEqual({ x: 89, y: 0 });
    expect(reverse.head).toEqual([{ x: 89, y: 0 }, { x: 100, y: 4.5 }, { x: 100, y: -4.5 }]);
  });

  it("draws no leader when the balloon lies within radius + head length of its anchor", () => {
    expect(leaderLineGeometry({ x: 0, y: 0 }, { x: 23.5, y: 0 }, 12.5, 11, 4.5, "arrow")).toBeNull();
    expect(leaderLineGeometry({ x: 0, y: 0 }, { x: 23.6, y: 0 }, 12.5, 11, 4.5, "arrow")).not.toBeNull();
  });

  it("hatches a rectangle with clipped diagonals and drops slivers", () => {
    const lines = hatchLines(0, 0, 30, 20, 10);
    expect(lines.map(({ from, to }) => [from.x, from.y, to.x, to.y])).toEqual([
      [0, 10, 10, 0],
      [0, 20, 20, 0],
      [10, 20, 30, 0],
      [20, 20, 30, 10],
    ]);
    expect(hatchLines(0, 0, 10, 10, 9.7).some(({ from, to }) => to.x - from.x < 0.5)).toBe(false);
    expect(hatchLines(5, 0, 5, 10, 10)).toEqual([]);
    expect(hatchLines(0, 0, 10, 10, 0)).toEqual([]);
  });

  it("meets the box where the line to its centre enters it", () => {
    expect(rayBoxIntersection({ x: 0, y: 5 }, 10, 0, 20, 10)).toEqual({ x: 10, y: 5 });
    expect(rayBoxIntersection({ x: 0, y: 0 }, 10, 10, 20, 20)).toEqual({ x: 10, y: 10 });
    expect(rayBoxIntersection({ x: 15, y: 30 }, 10, 0, 20, 10)).toEqual({ x: 15, y: 10 });
    expect(rayBoxIntersection({ x: 10, y: 10 }, 10, 0, 20, 10)).toBeNull();
  });
});
