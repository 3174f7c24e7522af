import type { Markup, Point } from "../../markups/markup";
import { isSymbolStamp } from "../../markups/markup";
import { resolveMarkupPaint } from "../../markups/paint";

type Hit = "stroke" | "fill" | null;

/** Bounding boxes by markup object: stored markups are frozen, so a box never goes stale. */
const boxes = new WeakMap<Markup, Float64Array>();

function boxOf(markup: Markup): Float64Array {
  let box = boxes.get(markup);
  if (box) return box;
  box = new Float64Array([Infinity, Infinity, -Infinity, -Infinity]);
  for (const p of markup.geometry?.points ?? []) {
    if (p.x < box[0]!) box[0] = p.x;
    if (p.y < box[1]!) box[1] = p.y;
    if (p.x > box[2]!) box[2] = p.x;
    if (p.y > box[3]!) box[3] = p.y;
  }
  boxes.set(markup, box);
  return box;
}

export function segmentDistance(p: Point, ax: number, ay: number, bx: number, by: number): number {
  const dx = bx - ax;
  const dy = by - ay;
  const length2 = dx * dx + dy * dy;
  const t = length2 === 0 ? 0 : Math.max(0, Math.min(1, ((p.x - ax) * dx + (p.y - ay) * dy) / length2));
  return Math.hypot(p.x - (ax + t * dx), p.y - (ay + t * dy));
}

function nearPath(points: readonly Point[], p: Point, tolerance: number, closed: boolean): boolean {
  if (points.length === 1) return Math.hypot(p.x - points[0]!.x, p.y - points[0]!.y) <= tolerance;
  const edges = closed ? points.length : points.length - 1;
  for (let i = 0; i < edges; i++) {
    const a = points[i]!;
    const b = points[(i + 1) % points.length]!;
    if (segmentDistance(p, a.x, a.y, b.x, b.y) <= tolerance) return true;
  }
  return false;
}

export function insideEvenOdd(points: readonly Point[], p: Point): boolean {
  let inside = false;
  for (let i = 0, j = points.length - 1; i < points.length; j = i++) {
    const a = points[i]!;
    const b = points[j]!;
    if (a.y > p.y !== b.y > p.y && p.x < ((b.x - a.x) * (p.y - a.y)) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

function calloutHit(markup: Markup, p: Point, tolerance: number): Hit {
  const [tip, c1, c2] = markup.geometry.points as [Point, Point, Point];
  const left = Math.min(c1.x, c2.x);
  const right = Math.max(c1.x, c2.x);
  const top = Math.min(c1.y, c2.y);
  const bottom = Math.max(c1.y, c2.y);
  if (p.x >= left - tolerance && p.x <= right + tolerance && p.y >= top - tolerance && p.y <= bottom + tolerance) return "stroke";
  const sideX = Math.abs(p.x - left) <= Math.abs(p.x - right) ? left : right;
  return segmentDistance(p, tip.x, tip.y, sideX, (top + bottom) / 2) <= tolerance ? "stroke" : null;
}

function shapeHit(markup: Markup, box: Float64Array, p: Point, tolerance: number, zoom: number): Hit {
  const points = markup.geometry.points;
  const [left, top, right, bottom] = box as unknown as [number, number, number, number];
  if (markup.type === "callout" && points.length >= 3) return calloutHit(markup, p, tolerance);
  const inGrownBox = p.x >= left - tolerance && p.x <= right + tolerance && p.y >= top - tolerance && p.y <= bottom + tolerance;
  if (isSymbolStamp(markup)) return inGrownBox ? "stroke" : null;
  switch (markup.geometry.type) {
    case "rect": {
      if (!inGrownBox) return null;
      const edge = Math.min(Math.abs(p.x - left), Math.abs(p.x - right), Math.abs(p.y - top), Math.abs(p.y - bottom));
      if (edge <= tolerance) return "stroke";
      return p.x > left && p.x < right && p.y > top && p.y < bottom ? "fill" : null;
    }
    case "ellipse": {
      const a = Math.max(0.0001, (right - left) / 2);
      const b = Math.max(0.0001, (bottom - top) / 2);
      const dx = p.x - (left + right) / 2;
      const dy = p.y - (top + bottom) / 2;
      const g = (dx * dx) / (a * a) + (dy * dy) / (b * b);
      const v = 2 * Math.sqrt((dx * dx) / a ** 4 + (dy * dy) / b ** 4);
      const off = v === 0 ? Math.min(a, b) : Math.abs(g - 1) / v;
      if (off <= tolerance) return "stroke";
      return g < 1 ? "fill" : null;
    }
    case "polygon":
      if (nearPath(points, p, tolerance, true)) return "stroke";
      return points.length >= 3 && insideEvenOdd(points, p) ? "fill" : null;
    case "line":
      return nearPath(points, p, tolerance, false) ? "stroke" : null;
    case "point": {
      const reach = tolerance + (markup.type === "text" ? 8 : 4) / zoom;
      return Math.hypot(p.x - points[0]!.x, p.y - points[0]!.y) <= reach ? "stroke" : null;
    }
    default:
      return null;
  }
}

/** A fill hit counts only where the fill shows: none at alpha 0, a stroke hit from 0.9. */
function fillClass(markup: Markup): Hit {
  const alpha = resolveMarkupPaint(markup).fill?.a ?? 0;
  if (alpha <= 0) return null;
  return alpha >= 0.9 ? "stroke" : "fill";
}

/**
 * Ids under a page point, topmost first: every stroke hit, then every fill hit.
 * tolerance is in page units; zoom turns the markers' extra screen reach into page units.
 */
export function hitTestMarkups(markups: readonly Markup[], point: Point, tolerance: number, zoom = 1): string[] {
  const strokes: string[] = [];
  const fills: string[] = [];
  const z = zoom > 0 && Number.isFinite(zoom) ? zoom : 1;
  const reach = tolerance + 8 / z;
  for (let i = markups.length - 1; i >= 0; i--) {
    const markup = markups[i]!;
    if (markup.status === "rejected" || !markup.geometry?.points?.length) continue;
    const box = boxOf(markup);
    if (point.x < box[0]! - reach || point.x > box[2]! + reach || point.y < box[1]! - reach || point.y > box[3]! + reach) continue;
    let hit = shapeHit(markup, box, point, tolerance, z);
    if (hit === "fill") hit = fillClass(markup);
    if (hit === "stroke") strokes.push(markup.id);
    else if (hit === "fill") fills.push(markup.id);
  }
  return strokes.length === 0 ? fills : fills.length === 0 ? strokes : [...strokes, ...fills];
}

export function markupBox(markup: Markup): { left: number; top: number; right: number; bottom: number } {
  const box = boxOf(markup);
  return { left: box[0]!, top: box[1]!, right: box[2]!, bottom: box[3]! };
}
