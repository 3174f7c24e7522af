import type { Point } from "../../markups/markup";
import { clampThreshold, type PageImage } from "../region/pageImage";

export type ContentSnapKind = "intersection" | "corner" | "endpoint" | "edge";

export interface ContentSnapResult {
  /** Page units. */
  point: Point;
  kind: ContentSnapKind;
  /** Image pixels. */
  dist: number;
}

export interface ContentSnapOptions {
  /** Image pixels per page unit. */
  scale: number;
  threshold?: number;
  radiusScreenPx?: number;
}

const STEP_X = [1, 1, 0, -1, -1, -1, 0, 1];
const STEP_Y = [0, 1, 1, 1, 0, -1, -1, -1];

// Ring-2 pixels and the direction each one counts for: [dx, dy, d].
const RING2: readonly (readonly [number, number, number])[] = [
  [2, 0, 0], [0, 2, 2], [-2, 0, 4], [0, -2, 6],
  [2, 1, 1], [-1, 2, 3], [-2, -1, 5], [1, -2, 7],
  [2, 2, 1], [-2, 2, 3], [-2, -2, 5], [2, -2, 7],
  [1, 2, 1], [-2, 1, 3], [-1, -2, 5], [2, -1, 7],
];

export function classOfDirections(mask: number): ContentSnapKind {
  const starts: number[] = [];
  for (let d = 0; d < 8; d++) {
    if (mask & (1 << d) && !(mask & (1 << ((d + 7) % 8)))) starts.push(d);
  }
  if (starts.length >= 3) return "intersection";
  if (starts.length === 2) {
    let separation = Math.abs(starts[0]! - starts[1]!);
    if (separation > 4) separation = 8 - separation;
    return separation === 3 || separation === 4 ? "edge" : "corner";
  }
  let bits = 0;
  for (let d = 0; d < 8; d++) if (mask & (1 << d)) bits++;
  return bits >= 5 ? "edge" : bits >= 3 ? "corner" : "endpoint";
}

const LEVEL: Record<ContentSnapKind, number> = { intersection: 0, corner: 1, endpoint: 1, edge: 2 };

/** The line end, corner or crossing of the drawing nearest to an image point, within the radius. */
export function snapToContent(image: PageImage, imagePoint: Point, options: ContentSnapOptions): ContentSnapResult | null {
  const { scale } = options;
  if (!(scale > 0)) return null;
  const threshold = clampThreshold(options.threshold);
  const r = Math.max(2, Math.round(options.radiusScreenPx ?? 12));
  const { width, height } = image;
  const x0 = Math.max(0, Math.round(imagePoint.x) - r);
  const x1 = Math.min(width - 1, Math.round(imagePoint.x) + r);
  const y0 = Math.max(0, Math.round(imagePoint.y) - r);
  const y1 = Math.min(height - 1, Math.round(imagePoint.y) + r);
  if (x0 > x1 || y0 > y1) return null;

  // Ink mask of the window grown by 2; anything outside it is not ink.
  const gx0 = Math.max(0, x0 - 2);
  const gy0 = Math.max(0, y0 - 2);
  const gw = Math.min(width - 1, x1 + 2) - gx0 + 1;
  const gh = Math.min(height - 1, y1 + 2) - gy0 + 1;
  const pixels = image.pixels;
  const ink = new Uint8Array(gw * gh);
  for (let y = 0; y < gh; y++) {
    const row = (gy0 + y) * width + gx0;
    for (let x = 0; x < gw; x++) {
      const v = pixels[row + x]!;
      ink[y * gw + x] = v > 0 && v <= threshold ? 1 : 0;
    }
  }
  const inkAt = (x: number, y: number): boolean => {
    const lx = x - gx0;
    const ly = y - gy0;
    return lx >= 0 && ly >= 0 && lx < gw && ly < gh && ink[ly * gw + lx] === 1;
  };

  const bestX = [0, 0, 0];
  const bestY = [0, 0, 0];
  const bestD = [Infinity, Infinity, Infinity];
  const bestKind: ContentSnapKind[] = ["intersection", "corner", "edge"];
  const limit = r * r;
  for (let y = y0; y <= y1; y++) {
    for (let x = x0; x <= x1; x++) {
      if (!inkAt(x, y)) continue;
      const d2 = (x - imagePoint.x) ** 2 + (y - imagePoint.y) ** 2;
      if (d2 > limit) continue;
      let mask = 0;
      for (let d = 0; d < 8; d++) if (inkAt(x + STEP_X[d]!, y + STEP_Y[d]!)) mask |= 1 << d;
      for (const [dx, dy, d] of RING2) if (inkAt(x + dx, y + dy)) mask |= 1 << d;
      const kind = classOfDirections(mask);
      const level = LEVEL[kind];
      const dist = Math.sqrt(d2);
      if (dist < bestD[level]!) {
        bestD[level] = dist;
        bestX[level] = x;
        bestY[level] = y;
        bestKind[level] = kind;
      }
    }
  }

  let chosen = -1;
  for (let level = 0; level < 3; level++) {
    if (bestD[level] === Infinity) continue;
    if (chosen < 0 || bestD[chosen]! - bestD[level]! > 4) chosen = level;
  }
  if (chosen < 0) return null;
  return { point: { x: bestX[chosen]! / scale, y: bestY[chosen]! / scale }, kind: bestKind[chosen]!, dist: bestD[chosen]! };
}
