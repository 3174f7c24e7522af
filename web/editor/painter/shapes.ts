import type { Point } from "../../markups/markup";

type PathContext = Pick<CanvasRenderingContext2D, "beginPath" | "moveTo" | "lineTo" | "arc" | "closePath" | "stroke" | "fill">;

/**
 * Scallops of about twice the radius along every edge, bulging away from the centroid,
 * stroked. With closed false the closing edge is left out (the tools' open previews).
 */
export function traceRevisionCloud(ctx: PathContext, points: readonly Point[], radius = 9, closed = true): void {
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
  ctx.beginPath();
  ctx.moveTo(points[0]!.x, points[0]!.y);
  for (let i = 0; i < edges; i++) {
    const from = points[i]!;
    const to = points[(i + 1) % points.length]!;
    const length = Math.hypot(to.x - from.x, to.y - from.y) || 1;
    const n = Math.max(1, Math.round(length / (2 * radius)));
    const dx = (to.x - from.x) / length;
    const dy = (to.y - from.y) / length;
    const step = length / n;
    const angle = Math.atan2(dy, dx);
    // The normal (dy, -dx) points to the left of the edge; bulge to whichever side faces away.
    const mx = (from.x + to.x) / 2 - cx;
    const my = (from.y + to.y) / 2 - cy;
    const outwardIsLeft = dy * mx - dx * my >= 0;
    for (let k = 0; k < n; k++) {
      const centre = { x: from.x + dx * step * (k + 0.5), y: from.y + dy * step * (k + 0.5) };
      // From the bulge's start (angle + π) to its end (angle); on screen, clockwise from the
      // start passes the left-hand normal.
      ctx.arc(centre.x, centre.y, step / 2, angle + Math.PI, angle, !outwardIsLeft);
    }
  }
  if (closed) ctx.closePath();
  ctx.stroke();
}

/** A filled triangle with its tip at `to` and its base `size` px back along the line. */
export function drawArrowhead(ctx: PathContext, from: Point, to: Point, size = 12): void {
  const length = Math.hypot(to.x - from.x, to.y - from.y) || 1;
  const dx = (to.x - from.x) / length;
  const dy = (to.y - from.y) / length;
  const bx = to.x - dx * size;
  const by = to.y - dy * size;
  const half = size * 0.5;
  ctx.beginPath();
  ctx.moveTo(to.x, to.y);
  ctx.lineTo(bx - dy * half, by + dx * half);
  ctx.lineTo(bx + dy * half, by - dx * half);
  ctx.closePath();
  ctx.fill();
}
