// Pins on a survey map: leader lines with their heads, hatch rectangles and their hatching,
// shared by the survey's plan and the reports' net maps. Points are in any one unit.
import { defaultHatch, normaliseHatch, type Hatch, type NormPoint } from "../model";
import { REF_H, REF_W } from "./pins";

export const PIN_MARKS = ["arrow", "reverse", "hatch"] as const;

/** The page a net map is laid out on: A4 portrait at 200 dots per inch. */
export const SURVEY_MAP_PAGE = { width: REF_W, height: REF_H, dpi: 200 } as const;

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/** A stored hatch rectangle clamped, ordered and rounded; none when a value is missing or it is too thin. */
export function normalizeHatchRect(raw: Partial<Record<keyof Hatch, unknown>> | null | undefined): Hatch | null {
  if (!raw || !finite(raw.x0) || !finite(raw.y0) || !finite(raw.x1) || !finite(raw.y1)) return null;
  return normaliseHatch({ x0: raw.x0, y0: raw.y0, x1: raw.x1, y1: raw.y1 });
}

export const defaultHatchRect = defaultHatch;

export interface Segment {
  from: NormPoint;
  to: NormPoint;
}

export interface LeaderLine extends Segment {
  /** The head as a triangle: its tip first. */
  head: [NormPoint, NormPoint, NormPoint];
}

/** The line from the balloon's edge towards the anchor and its head; none when the balloon sits too close. */
export function leaderLineGeometry(
  balloon: NormPoint,
  anchor: NormPoint,
  radius: number,
  headLength: number,
  halfHeadWidth: number,
  mode: "arrow" | "reverse",
): LeaderLine | null {
  const dx = anchor.x - balloon.x;
  const dy = anchor.y - balloon.y;
  const distance = Math.hypot(dx, dy);
  if (distance <= radius + headLength) return null;
  const ux = dx / distance;
  const uy = dy / distance;
  const end = { x: anchor.x - ux * headLength, y: anchor.y - uy * headLength };
  const [tip, base] = mode === "arrow" ? [anchor, end] : [end, anchor];
  const side = { x: -uy * halfHeadWidth, y: ux * halfHeadWidth };
  return {
    from: { x: balloon.x + ux * radius, y: balloon.y + uy * radius },
    to: end,
    head: [tip, { x: base.x + side.x, y: base.y + side.y }, { x: base.x - side.x, y: base.y - side.y }],
  };
}

/** Diagonal hatching x + y = k across the rectangle, every spacing, clipped to it. */
export function hatchLines(x0: number, y0: number, x1: number, y1: number, spacing: number): Segment[] {
  if (!(x1 > x0 && y1 > y0 && spacing > 0)) return [];
  const lines: Segment[] = [];
  for (let k = x0 + y0 + spacing; k < x1 + y1; k += spacing) {
    const xa = Math.max(x0, k - y1);
    const xb = Math.min(x1, k - y0);
    if (xb - xa < 0.5) continue;
    lines.push({ from: { x: xa, y: k - xa }, to: { x: xb, y: k - xb } });
  }
  return lines;
}

/** Where the line from the point to the box's centre enters the box; none when the point lies in it. */
export function rayBoxIntersection(point: NormPoint, x0: number, y0: number, x1: number, y1: number): NormPoint | null {
  if (point.x >= x0 && point.x <= x1 && point.y >= y0 && point.y <= y1) return null;
  const dx = (x0 + x1) / 2 - point.x;
  const dy = (y0 + y1) / 2 - point.y;
  // The latest of the two slab entries along the way to the centre.
  const entry = (p: number, d: number, lo: number, hi: number) => (d === 0 ? 0 : Math.min((lo - p) / d, (hi - p) / d));
  const t = Math.max(0, entry(point.x, dx, x0, x1), entry(point.y, dy, y0, y1));
  return { x: point.x + dx * t, y: point.y + dy * t };
}
