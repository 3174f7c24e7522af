import type { Markup, Point } from "./markup";

/** A minimal active user markup for tests; fields override the defaults. */
export function testMarkup(fields: Partial<Markup> = {}): Markup {
  return {
    id: "ann_1700000000000_abc1234",
    type: "rect",
    source: "user",
    status: "active",
    pageIndex: 0,
    geometry: { type: "rect", points: [] },
    style: {},
    createdAt: new Date("2026-01-01T00:00:00Z"),
    updatedAt: new Date("2026-01-01T00:00:00Z"),
    ...fields,
  };
}

export function rectPoints(x: number, y: number, w: number, h: number): Point[] {
  return [
    { x, y },
    { x: x + w, y },
    { x: x + w, y: y + h },
    { x, y: y + h },
  ];
}
