// What the page and the tile workers say to each other. Markups travel as JSON bytes in one
// transferred buffer: a whole snapshot when a markups array cannot be told as a change of the
// last one, else the change alone.
import type { Markup } from "../../markups/markup";
import type { PaintTheme } from "../painter/theme";

/** How a markups array differs from the one before it; kept markups keep their order. */
export interface MarkupDelta {
  /** New objects under ids that stay where they were. */
  replaced: Markup[];
  /** New ids, at their index in the new array, ascending. */
  inserted: [number, Markup][];
  removed: string[];
}

/** Layer colours by layer name: the page's colour function, as values. */
export type LayerColors = Record<string, string>;

export type ToWorker =
  | { type: "snapshot"; bytes: ArrayBuffer }
  | { type: "delta"; bytes: ArrayBuffer }
  | { type: "style"; theme: PaintTheme; layerColors: LayerColors }
  | { type: "symbol"; key: string; image: ImageBitmap }
  | { type: "tile"; id: number; zoom: number; ratio: number; i: number; j: number };

export type FromWorker = { type: "tile"; id: number; bitmap: ImageBitmap } | { type: "failed"; id: number; message: string } | { type: "fonts" };

/**
 * The markups of `after` whose paint may differ from `before` (the old and new object of an
 * edit both, added and removed ones) and the delta a worker applies; null when kept markups
 * changed their order (or ids repeat), which changes what paints over what anywhere.
 */
export function diffMarkups(before: readonly Markup[], after: readonly Markup[]): { changed: Markup[]; delta: MarkupDelta } | null {
  const at = new Map<string, number>();
  before.forEach((m, i) => at.set(m.id, i));
  if (at.size !== before.length) return null;
  const changed: Markup[] = [];
  const delta: MarkupDelta = { replaced: [], inserted: [], removed: [] };
  let last = -1;
  for (let i = 0; i < after.length; i++) {
    const m = after[i]!;
    const index = at.get(m.id);
    if (index === undefined) {
      delta.inserted.push([i, m]);
      changed.push(m);
      continue;
    }
    if (index < last) return null;
    last = index;
    at.delete(m.id);
    const old = before[index]!;
    if (old === m) continue;
    delta.replaced.push(m);
    changed.push(old, m);
  }
  for (const [id, index] of at) {
    delta.removed.push(id);
    changed.push(before[index]!);
  }
  return { changed, delta };
}

/** The array `delta` was taken against, changed into the new one. */
export function applyDelta(markups: readonly Markup[], delta: MarkupDelta): Markup[] {
  const removed = new Set(delta.removed);
  const replaced = new Map(delta.replaced.map((m) => [m.id, m]));
  const next: Markup[] = [];
  for (const m of markups) if (!removed.has(m.id)) next.push(replaced.get(m.id) ?? m);
  for (const [index, m] of delta.inserted) next.splice(index, 0, m);
  return next;
}

export const encodeJson = (value: unknown): ArrayBuffer => new TextEncoder().encode(JSON.stringify(value)).buffer as ArrayBuffer;
export const decodeJson = <T>(bytes: ArrayBuffer): T => JSON.parse(new TextDecoder().decode(bytes)) as T;
