// Renumbering the entries of an area: merging selected numbers, and numbering in a reading
// order over the pins (rows, columns, or round a centre).
import type { NormPoint, SurveyPin } from "../model";
import { REF_H, REF_W } from "./pins";

const integerOf = (no: string): number | null => {
  const text = no.trim();
  const n = Number.parseInt(text, 10);
  return String(n) === text ? n : null;
};

/** The new number of each entry that changes when the selected numbers become one. */
export function mergeNumbers(entries: readonly { uid: string; no: string }[], selected: Iterable<string>): Map<string, string> {
  const chosen = new Set(selected);
  const picked = entries.filter((e) => chosen.has(e.uid) && integerOf(e.no) !== null);
  const changes = new Map<string, string>();
  if (picked.length < 2) return changes;
  const smallest = Math.min(...picked.map((e) => integerOf(e.no)!));
  const merged = entries.map((e) => ({ e, n: chosen.has(e.uid) && integerOf(e.no) !== null ? smallest : integerOf(e.no) }));
  const ranks = new Map([...new Set(merged.flatMap(({ n }) => (n === null ? [] : [n])))].sort((a, b) => a - b).map((n, i) => [n, i + 1]));
  for (const { e, n } of merged) {
    if (n === null) continue;
    const no = String(ranks.get(n));
    if (no !== e.no) changes.set(e.uid, no);
  }
  return changes;
}

export type RenumberPattern = "row-major" | "col-major" | "cw" | "ccw";
export interface RenumberOptions {
  pattern: RenumberPattern;
  swapAxes?: boolean;
  flipX?: boolean;
  flipY?: boolean;
  /** Band width in reference pixels; rows 19 and columns 13 when missing. */
  bandPx?: number;
  center?: NormPoint;
}
export interface RenumberedEntry {
  uid: string;
  no: string;
  from: string;
}

export const ROW_BAND_PX = 19;
export const COLUMN_BAND_PX = 13;
export const BAND_PX_RANGE = [5, 80] as const;

const inPage = (p: NormPoint) => p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1;
const byUid = (a: { uid: string }, b: { uid: string }) => (a.uid < b.uid ? -1 : a.uid > b.uid ? 1 : 0);

/** The entries in their new reading order, numbered 1, 2, 3 ...; `from` is the number each had. */
export function renumberSurveyEntries(entries: readonly { uid: string; no: string; pin: Pick<SurveyPin, "anchor"> | null }[], options: RenumberOptions): RenumberedEntry[] {
  const pinned = entries.filter((e) => e.pin && inPage(e.pin.anchor)).map((e) => ({ uid: e.uid, no: e.no, t: sortingPoint(e.pin!.anchor, options) }));
  const rest = entries.filter((e) => !(e.pin && inPage(e.pin.anchor)));
  const ordered = options.pattern === "cw" || options.pattern === "ccw" ? byAngle(pinned, options) : byBands(pinned, options);
  return [...ordered, ...rest].map((e, i) => ({ uid: e.uid, no: String(i + 1), from: e.no }));
}

function sortingPoint(p: NormPoint, options: RenumberOptions): NormPoint {
  const x = options.flipX ? 1 - p.x : p.x;
  const y = options.flipY ? 1 - p.y : p.y;
  return options.swapAxes ? { x: y, y: x } : { x, y };
}

type Placed = { uid: string; no: string; t: NormPoint };

function byBands(items: Placed[], options: RenumberOptions): Placed[] {
  const primary: "x" | "y" = options.pattern === "row-major" ? "y" : "x";
  const secondary = primary === "y" ? "x" : "y";
  // After a swap the sorting axis named y runs along the page's x.
  const pageAxis = options.swapAxes ? secondary : primary;
  const band = (options.bandPx ?? (pageAxis === "y" ? ROW_BAND_PX : COLUMN_BAND_PX)) / (pageAxis === "y" ? REF_H : REF_W);
  const sorted = [...items].sort((a, b) => a.t[primary] - b.t[primary] || byUid(a, b));
  const bands: Placed[][] = [];
  for (const item of sorted) {
    const current = bands[bands.length - 1];
    if (current && item.t[primary] - current[0]!.t[primary] <= band) current.push(item);
    else bands.push([item]);
  }
  return bands.flatMap((b) => b.sort((p, q) => p.t[secondary] - q.t[secondary] || byUid(p, q)));
}

function byAngle(items: Placed[], options: RenumberOptions): Placed[] {
  const n = items.length || 1;
  const centre = options.center
    ? sortingPoint(options.center, options)
    : { x: items.reduce((s, i) => s + i.t.x, 0) / n, y: items.reduce((s, i) => s + i.t.y, 0) / n };
  const angle = (p: NormPoint) => {
    // Clockwise from 12 o'clock on a page whose y grows downwards.
    const a = Math.atan2(p.x - centre.x, centre.y - p.y);
    const cw = a < 0 ? a + 2 * Math.PI : a;
    return options.pattern === "cw" || cw === 0 ? cw : 2 * Math.PI - cw;
  };
  return [...items].sort((a, b) => angle(a.t) - angle(b.t) || byUid(a, b));
}
