// Fingerprints of markups (id → updatedAt in epoch ms), against which saves and
// broadcasts work out what changed.
import type { Markup } from "./markup";

export type MarkupBaseline = Map<string, number>;
type Fingerprinted = Pick<Markup, "id" | "updatedAt">;

const stamp = (markup: Fingerprinted): number => new Date(markup.updatedAt).getTime();

export function buildMarkupBaseline(markups: readonly Fingerprinted[]): MarkupBaseline {
  return addToMarkupBaseline(new Map(), markups);
}

export function addToMarkupBaseline(map: MarkupBaseline, markups: readonly Fingerprinted[]): MarkupBaseline {
  for (const markup of markups) map.set(markup.id, stamp(markup));
  return map;
}

export interface MarkupDiff<T> {
  upserts: T[];
  deletes: string[];
}

export function diffAgainstBaseline<T extends Fingerprinted>(markups: readonly T[], map: ReadonlyMap<string, number>): MarkupDiff<T> {
  const upserts = markups.filter((markup) => map.get(markup.id) !== stamp(markup));
  const present = new Set(markups.map((markup) => markup.id));
  const deletes = [...map.keys()].filter((id) => !present.has(id));
  return { upserts, deletes };
}

export function markupsDifferFromBaseline(markups: readonly Fingerprinted[], map: ReadonlyMap<string, number>): boolean {
  return markups.length !== map.size || markups.some((markup) => map.get(markup.id) !== stamp(markup));
}

/** Upserts as in `diffAgainstBaseline`; deletes are the tombstones, once each, minus ids still present. */
export function flushDiff<T extends Fingerprinted>(
  markups: readonly T[],
  map: ReadonlyMap<string, number>,
  tombstones: readonly string[],
): MarkupDiff<T> {
  const present = new Set(markups.map((markup) => markup.id));
  const deletes = [...new Set(tombstones)].filter((id) => !present.has(id));
  return { upserts: diffAgainstBaseline(markups, map).upserts, deletes };
}

export function baselineEntries(map: ReadonlyMap<string, number>): [string, number][] {
  return [...map.entries()];
}

export function baselineFromEntries(entries: readonly (readonly [string, number])[] | null | undefined): MarkupBaseline {
  return new Map(entries ?? []);
}
