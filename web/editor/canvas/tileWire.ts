// What the page and the tile workers say to each other. Markups travel as JSON bytes in one
// transferred buffer: a whole snapshot for the first markups array, then each next one as a
// change of the last: its order as indices (a transferred buffer too) and the new markups.
import type { Markup } from "../../markups/markup";
import type { PaintTheme } from "../painter/theme";

/**
 * A markups array told against the one before it: per new position the index of the same
 * object in the old array, or -(k + 1) for the k-th of `added` (new and edited markups).
 */
export interface MarkupDelta {
  order: Int32Array;
  added: Markup[];
}

/** Layer colours by layer name: the page's colour function, as values. */
export type LayerColors = Record<string, string>;

export type ToWorker =
  | { type: "snapshot"; bytes: ArrayBuffer }
  | { type: "delta"; order: ArrayBuffer; bytes: ArrayBuffer }
  | { type: "style"; theme: PaintTheme; layerColors: LayerColors }
  | { type: "symbol"; key: string; image: ImageBitmap }
  | { type: "tile"; id: number; zoom: number; ratio: number; i: number; j: number };

export type FromWorker = { type: "ready" } | { type: "tile"; id: number; bitmap: ImageBitmap } | { type: "failed"; id: number; message: string } | { type: "fonts" };

/**
 * The delta from `before` to `after`, and the markups whose paint may differ (added and removed
 * objects, so the old and new object of an edit both); `changed` is null when kept markups
 * changed their order, which changes what paints over what anywhere. Markups are told by
 * object: stored markups are frozen copies, so a changed markup is a new object.
 */
export function diffMarkups(before: readonly Markup[], after: readonly Markup[]): { changed: Markup[] | null; delta: MarkupDelta } {
  const at = new Map<Markup, number>();
  before.forEach((m, i) => at.set(m, i));
  const order = new Int32Array(after.length);
  const added: Markup[] = [];
  const changed: Markup[] = [];
  let last = -1;
  let reordered = false;
  for (let i = 0; i < after.length; i++) {
    const m = after[i]!;
    const index = at.get(m);
    if (index === undefined) {
      order[i] = -(added.length + 1);
      added.push(m);
      changed.push(m);
      continue;
    }
    order[i] = index;
    if (index < last) reordered = true;
    last = index;
    at.delete(m);
  }
  for (const gone of at.keys()) changed.push(gone);
  return { changed: reordered ? null : changed, delta: { order, added } };
}

/** The array `delta` was taken against, changed into the new one. */
export function applyDelta(markups: readonly Markup[], delta: MarkupDelta): Markup[] {
  return Array.from(delta.order, (i) => (i >= 0 ? markups[i]! : delta.added[-i - 1]!));
}

export const encodeJson = (value: unknown): ArrayBuffer => new TextEncoder().encode(JSON.stringify(value)).buffer as ArrayBuffer;
export const decodeJson = <T>(bytes: ArrayBuffer): T => JSON.parse(new TextDecoder().decode(bytes)) as T;
