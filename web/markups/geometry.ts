import type { Point } from "./markup";

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** Integers stay integers; everything else gets exactly three decimals. */
export function svgNumber(v: number): string {
  return Number.isInteger(v) ? String(v) : v.toFixed(3);
}

const pt = (p: Point): string => `${svgNumber(p.x)} ${svgNumber(p.y)}`;

export function polygonPath(points: readonly Point[]): string {
  const open = openPath(points);
  return open && `${open} Z`;
}

/** The same path left open, for line geometry. */
export function openPath(points: readonly Point[]): string {
  if (points.length < 2) return "";
  const [first, ...rest] = points as [Point, ...Point[]];
  return [`M ${pt(first)}`, ...rest.map((p) => `L ${pt(p)}`)].join(" ");
}

export function centroid(points: readonly Point[]): Point {
  const n = points.length || 1;
  return {
    x: points.reduce((s, p) => s + p.x, 0) / n,
    y: points.reduce((s, p) => s + p.y, 0) / n,
  };
}

/** A revision cloud: each edge becomes outward-bulging scallops of about twice the arc size. */
export function cloudPath(points: readonly Point[], arcSize = 8): string {
  if (points.length < 2) return "";
  const n = Math.max(2, arcSize);
  const c = centroid(points);
  const first = points[0] as Point;
  const items = [`M ${pt(first)}`];
  points.forEach((from, i) => {
    const to = points[(i + 1) % points.length] as Point;
    const length = Math.hypot(to.x - from.x, to.y - from.y) || 1;
    const m = Math.max(1, Math.round(length / (2 * n)));
    const d = { x: (to.x - from.x) / length, y: (to.y - from.y) / length };
    const s = length / m;
    const mid = { x: (from.x + to.x) / 2, y: (from.y + to.y) / 2 };
    const sweep = (mid.x - c.x) * d.y + (mid.y - c.y) * -d.x >= 0 ? 1 : 0;
    const r = svgNumber(s / 2);
    for (let k = 1; k <= m; k++) {
      items.push(`A ${r} ${r} 0 0 ${sweep} ${pt({ x: from.x + d.x * s * k, y: from.y + d.y * s * k })}`);
    }
  });
  items.push("Z");
  return items.join(" ");
}

export function arrowHeadPoints(from: Point, to: Point, size = 10): [Point, Point, Point] {
  const length = Math.hypot(to.x - from.x, to.y - from.y) || 1;
  const d = { x: (to.x - from.x) / length, y: (to.y - from.y) / length };
  const base = { x: to.x - d.x * size, y: to.y - d.y * size };
  const n = { x: -d.y, y: d.x };
  return [
    { x: to.x, y: to.y },
    { x: base.x + (n.x * size) / 2, y: base.y + (n.y * size) / 2 },
    { x: base.x - (n.x * size) / 2, y: base.y - (n.y * size) / 2 },
  ];
}

export function boundingBox(points: readonly Point[]): Box {
  if (points.length === 0) return { x: 0, y: 0, w: 0, h: 0 };
  const xs = points.map((p) => p.x);
  const ys = points.map((p) => p.y);
  const x = Math.min(...xs);
  const y = Math.min(...ys);
  return { x, y, w: Math.max(...xs) - x, h: Math.max(...ys) - y };
}
