import { boundingBox } from "./geometry";
import type { Point } from "./markup";

export interface StrokeSegment {
  from: Point;
  to: Point;
  width: number;
  /** The element's stroke-dasharray in page units; absent for a solid stroke. */
  dash?: number[];
}

const TOKEN = /[a-zA-Z]|-?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?/g;
const ARC_STEPS = 16;

/** Points along an SVG elliptical arc, by the endpoint-to-centre conversion of the SVG rules. */
function arcPoints(
  p0: Point,
  rxIn: number,
  ryIn: number,
  rotationDeg: number,
  largeArc: boolean,
  sweep: boolean,
  p1: Point,
): Point[] {
  let rx = Math.abs(rxIn);
  let ry = Math.abs(ryIn);
  if (rx === 0 || ry === 0 || (p0.x === p1.x && p0.y === p1.y)) return [p1];
  const phi = (rotationDeg * Math.PI) / 180;
  const cos = Math.cos(phi);
  const sin = Math.sin(phi);
  const dx = (p0.x - p1.x) / 2;
  const dy = (p0.y - p1.y) / 2;
  const x1 = cos * dx + sin * dy;
  const y1 = -sin * dx + cos * dy;
  const lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  if (lambda > 1) {
    rx *= Math.sqrt(lambda);
    ry *= Math.sqrt(lambda);
  }
  const num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  const coef = (largeArc === sweep ? -1 : 1) * Math.sqrt(Math.max(0, num / den));
  const cx1 = (coef * rx * y1) / ry;
  const cy1 = (-coef * ry * x1) / rx;
  const cx = cos * cx1 - sin * cy1 + (p0.x + p1.x) / 2;
  const cy = sin * cx1 + cos * cy1 + (p0.y + p1.y) / 2;
  const angle = (ux: number, uy: number, vx: number, vy: number): number =>
    Math.atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  const theta1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
  let delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
  if (!sweep && delta > 0) delta -= 2 * Math.PI;
  if (sweep && delta < 0) delta += 2 * Math.PI;
  const out: Point[] = [];
  for (let k = 1; k <= ARC_STEPS; k++) {
    const t = theta1 + (delta * k) / ARC_STEPS;
    const ex = rx * Math.cos(t);
    const ey = ry * Math.sin(t);
    out.push({ x: cos * ex - sin * ey + cx, y: sin * ex + cos * ey + cy });
  }
  return out;
}

/**
 * Path data flattened into one polyline per subpath. A moveto starts a new
 * polyline, so separate strokes of a symbol are never joined.
 */
export function flattenSvgSubpaths(d: string): Point[][] {
  const tokens = d.match(TOKEN) ?? [];
  const subpaths: Point[][] = [];
  let current: Point[] = [];
  let at: Point = { x: 0, y: 0 };
  let start: Point = at;
  let i = 0;
  const isNumber = (t: string | undefined): boolean => t !== undefined && !/^[a-zA-Z]$/.test(t);
  const take = (n: number): number[] | null => {
    const nums: number[] = [];
    for (let k = 0; k < n; k++) {
      if (!isNumber(tokens[i + k])) return null;
      nums.push(Number(tokens[i + k]));
    }
    i += n;
    return nums;
  };
  const push = (p: Point): void => {
    at = p;
    current.push(p);
  };
  while (i < tokens.length) {
    const cmd = tokens[i++] as string;
    if (!/^[a-zA-Z]$/.test(cmd)) continue;
    const rel = cmd === cmd.toLowerCase();
    const base = (): Point => (rel ? at : { x: 0, y: 0 });
    switch (cmd.toUpperCase()) {
      case "M": {
        let pair = take(2);
        if (!pair) break;
        if (current.length) subpaths.push(current);
        current = [];
        push({ x: base().x + pair[0]!, y: base().y + pair[1]! });
        start = at;
        while ((pair = take(2))) push({ x: base().x + pair[0]!, y: base().y + pair[1]! });
        break;
      }
      case "L": {
        let pair: number[] | null;
        while ((pair = take(2))) push({ x: base().x + pair[0]!, y: base().y + pair[1]! });
        break;
      }
      case "H": {
        let n: number[] | null;
        while ((n = take(1))) push({ x: (rel ? at.x : 0) + n[0]!, y: at.y });
        break;
      }
      case "V": {
        let n: number[] | null;
        while ((n = take(1))) push({ x: at.x, y: (rel ? at.y : 0) + n[0]! });
        break;
      }
      case "A": {
        let a: number[] | null;
        while ((a = take(7))) {
          const end = { x: base().x + a[5]!, y: base().y + a[6]! };
          for (const p of arcPoints(at, a[0]!, a[1]!, a[2]!, a[3] !== 0, a[4] !== 0, end)) push(p);
        }
        break;
      }
      case "Z":
        if (current.length) push({ ...start });
        break;
      default:
        while (isNumber(tokens[i])) i++;
    }
  }
  if (current.length) subpaths.push(current);
  return subpaths;
}

export function flattenSvgPath(d: string): Point[] {
  return flattenSvgSubpaths(d).flat();
}

const ELEMENT = (tag: string): RegExp => new RegExp(`<${tag}\\b([^>]*)>`, "gi");
const NUMBER = /^\s*(-?(?:\d+\.?\d*|\.\d+))/;

function attributes(source: string): Map<string, string> {
  const out = new Map<string, string>();
  for (const m of source.matchAll(/([\w:-]+)\s*=\s*(?:"([^"]*)"|'([^']*)')/g)) {
    out.set(m[1]!.toLowerCase(), m[2] ?? m[3] ?? "");
  }
  return out;
}

function numberAttr(attrs: Map<string, string>, name: string): number | null {
  const m = NUMBER.exec(attrs.get(name) ?? "");
  return m ? Number(m[1]) : null;
}

/** A dash pattern the PDF writer accepts: finite lengths, none negative, some above zero. */
function dashArray(attrs: Map<string, string>): number[] | undefined {
  const values = (attrs.get("stroke-dasharray") ?? "").split(/[\s,]+/).filter(Boolean).map(Number);
  return values.length > 0 && values.every((v) => Number.isFinite(v) && v >= 0) && values.some((v) => v > 0) ? values : undefined;
}

/** Line segments of a symbol drawn in a 100 × 100 design box, mapped onto the points' bounding box. */
export function symbolStrokes(svgBody: string, points: readonly Point[]): StrokeSegment[] {
  if (points.length < 2) return [];
  const box = boundingBox(points);
  const map = (x: number, y: number): Point => ({ x: box.x + (x * box.w) / 100, y: box.y + (y * box.h) / 100 });
  const unit = (box.w + box.h) / 200;
  const segments: StrokeSegment[] = [];
  const push = (from: Point, to: Point, attrs: Map<string, string>) => {
    const dash = dashArray(attrs)?.map((v) => v * unit);
    segments.push({ from, to, width: (numberAttr(attrs, "stroke-width") ?? 1) * unit, ...(dash && { dash }) });
  };

  for (const m of svgBody.matchAll(ELEMENT("line"))) {
    const a = attributes(m[1]!);
    const [x1, y1, x2, y2] = ["x1", "y1", "x2", "y2"].map((n) => numberAttr(a, n));
    if (x1 == null || y1 == null || x2 == null || y2 == null) continue;
    push(map(x1, y1), map(x2, y2), a);
  }
  for (const m of svgBody.matchAll(ELEMENT("rect"))) {
    const a = attributes(m[1]!);
    const [x, y, w, h] = ["x", "y", "width", "height"].map((n) => numberAttr(a, n));
    if (x == null || y == null || w == null || h == null) continue;
    const c = [map(x, y), map(x + w, y), map(x + w, y + h), map(x, y + h)];
    c.forEach((p, k) => push(p, c[(k + 1) % 4]!, a));
  }
  for (const m of svgBody.matchAll(ELEMENT("path"))) {
    const a = attributes(m[1]!);
    const d = a.get("d");
    if (d === undefined) continue;
    for (const line of flattenSvgSubpaths(d)) {
      for (let k = 1; k < line.length; k++) {
        push(map(line[k - 1]!.x, line[k - 1]!.y), map(line[k]!.x, line[k]!.y), a);
      }
    }
  }
  return segments;
}
