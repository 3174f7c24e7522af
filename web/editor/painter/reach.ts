// How far (screen px) what the painter draws for a markup can reach beyond the box of its
// points: strokes, arrowheads, scallops, markers, labels, pills and the badge. Upper bounds
// (a glyph is taken as one em wide) so culling never cuts a label that shows.
import type { Markup } from "../../markups/markup";
import { LINE_HEIGHT, TEXT_SIZE } from "./fonts";

export type Reach = readonly [left: number, top: number, right: number, bottom: number];

// Arrowheads (12), scallops (under 14), markers (17 with their shadow), the review badge (16 + 2).
const SHAPES_PX = 24;
const LABEL_SIZE = 12;
const reaches = new WeakMap<Markup, Reach>();

const textWidth = (text: string, size: number) => [...text].length * size;

function reachOf(m: Markup): Reach {
  const base = SHAPES_PX + (m.style?.strokeWidth ?? 0) / 2;
  const label = m.label ?? "";
  const point = m.geometry.type === "point";
  if (m.type === "callout") {
    // An auto-fitted box grows downwards, at most a line per character.
    const size = m.style?.fontSize ?? TEXT_SIZE.default;
    return [base, base, base, base + 10 + [...label].length * LINE_HEIGHT * size];
  }
  if (m.type === "measurement" && point) return [base, base, base, base];
  if (m.type === "material-pin" && point) {
    const name = typeof m.payload?.materialName === "string" ? m.payload.materialName : "";
    return [base, base, base + 25 + textWidth(name, 12), base];
  }
  if (m.type === "measurement" && m.geometry.type === "polygon") {
    const half = (textWidth(label, 13) + 18) / 2 + 8;
    return [base + half, base, base + half, base];
  }
  const size = m.style?.fontSize ?? LABEL_SIZE;
  const author = m.payload?.kind === "collab" && typeof m.payload.authorName === "string" ? m.payload.authorName : "";
  const authorHalf = author ? (textWidth(author, 11) + 12) / 2 : 0;
  return [base + authorHalf, base + 32 + 1.5 * size, base + Math.max(authorHalf, 10 + textWidth(label, size)), base];
}

/** Cached per markup object: stored markups are frozen copies. */
export function paintReach(markup: Markup): Reach {
  let reach = reaches.get(markup);
  if (!reach) {
    reach = reachOf(markup);
    reaches.set(markup, reach);
  }
  return reach;
}

/**
 * A markup's points' page box (left, top, right, bottom; NaN without points) and its paint's
 * reach (left, top, right, bottom, screen px), written at `offset` of `out`.
 */
export function writeExtent(markup: Markup, out: Float64Array, offset: number): void {
  let [l, t, r, b] = [Infinity, Infinity, -Infinity, -Infinity];
  for (const p of markup.geometry?.points ?? []) {
    if (p.x < l) l = p.x;
    if (p.y < t) t = p.y;
    if (p.x > r) r = p.x;
    if (p.y > b) b = p.y;
  }
  out.set(l <= r ? [l, t, r, b] : [NaN, NaN, NaN, NaN], offset);
  out.set(paintReach(markup), offset + 4);
}
