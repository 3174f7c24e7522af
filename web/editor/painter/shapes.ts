import type { Point } from "../../markups/markup";

/** What a shape is traced into: a 2D context's current path or a Path2D. */
export type PathSink = Pick<CanvasPath, "moveTo" | "lineTo" | "bezierCurveTo" | "closePath">;
type PathContext = PathSink & Pick<CanvasRenderingContext2D, "beginPath" | "stroke" | "fill">;

// Control distance of a cubic quarter circle of radius 1: within 0.03 % of the circle.
const QUARTER = (4 / 3) * Math.tan(Math.PI / 8);
/** Scallops whose radius is under this (screen px) would not show as scallops. */
const MIN_BULGE_RADIUS = 0.75;

/** Half a circle about `centre` from `start` to the opposite point, through `apex`, as two cubics. */
function halfCircle(path: PathSink, centre: Point, start: Point, apex: Point): void {
  const ux = start.x - centre.x;
  const uy = start.y - centre.y;
  const vx = apex.x - centre.x;
  const vy = apex.y - centre.y;
  path.bezierCurveTo(start.x + vx * QUARTER, start.y + vy * QUARTER, apex.x + ux * QUARTER, apex.y + uy * QUARTER, apex.x, apex.y);
  path.bezierCurveTo(apex.x - ux * QUARTER, apex.y - uy * QUARTER, centre.x - ux + vx * QUARTER, centre.y - uy + vy * QUARTER, centre.x - ux, centre.y - uy);
}

/**
 * Adds the cloud's outline to `path`: scallops of about twice the radius along every edge,
 * bulging away from the centroid. With closed false the closing edge is left out.
 */
export function addRevisionCloud(path: PathSink, points: readonly Point[], radius = 9, closed = true): void {
  if (points.length < 2) return;
  let cx = 0;
  let cy = 0;
  for (const p of points) {
    cx += p.x;
    cy += p.y;
  }
  cx /= points.length;
  cy /= points.length;
  const edges = closed ? points.length : points.length - 1;
  path.moveTo(points[0]!.x, points[0]!.y);
  for (let i = 0; i < edges; i++) {
    const from = points[i]!;
    const to = points[(i + 1) % points.length]!;
    const length = Math.hypot(to.x - from.x, to.y - from.y) || 1;
    const n = Math.max(1, Math.round(length / (2 * radius)));
    const dx = (to.x - from.x) / length;
    const dy = (to.y - from.y) / length;
    const half = length / n / 2;
    if (half < MIN_BULGE_RADIUS) {
      path.lineTo(to.x, to.y);
      continue;
    }
    // The normal (dy, -dx) points to the left of the edge; bulge to whichever side faces away.
    const mx = (from.x + to.x) / 2 - cx;
    const my = (from.y + to.y) / 2 - cy;
    const side = dy * mx - dx * my >= 0 ? 1 : -1;
    const nx = dy * side * half;
    const ny = -dx * side * half;
    for (let k = 0; k < n; k++) {
      const centre = { x: from.x + dx * half * (2 * k + 1), y: from.y + dy * half * (2 * k + 1) };
      const start = { x: centre.x - dx * half, y: centre.y - dy * half };
      halfCircle(path, centre, start, { x: centre.x + nx, y: centre.y + ny });
    }
  }
  if (closed) path.closePath();
}

/** The cloud outline stroked on its own path (the tools' previews). */
export function traceRevisionCloud(ctx: PathContext, points: readonly Point[], radius = 9, closed = true): void {
  if (points.length < 2) return;
  ctx.beginPath();
  addRevisionCloud(ctx, points, radius, closed);
  ctx.stroke();
}

/** Adds the arrowhead triangle: its tip at `to`, its base `size` px back along the line. */
export function addArrowhead(path: PathSink, from: Point, to: Point, size = 12): void {
  const length = Math.hypot(to.x - from.x, to.y - from.y) || 1;
  const dx = (to.x - from.x) / length;
  const dy = (to.y - from.y) / length;
  const bx = to.x - dx * size;
  const by = to.y - dy * size;
  const half = size * 0.5;
  path.moveTo(to.x, to.y);
  path.lineTo(bx - dy * half, by + dx * half);
  path.lineTo(bx + dy * half, by - dx * half);
  path.closePath();
}

/** A filled triangle with its tip at `to` and its base `size` px back along the line. */
export function drawArrowhead(ctx: PathContext, from: Point, to: Point, size = 12): void {
  ctx.beginPath();
  addArrowhead(ctx, from, to, size);
  ctx.fill();
}
