// A markup's traced outlines kept as Path2D objects for the zoom they were traced at:
// stored markups are frozen copies, so an object's geometry never changes, and a repaint at
// the same zoom fills and strokes the kept paths instead of tracing every point again, and
// takes the zoomed points from there instead of making them anew.
// Paths are in zoomed page units (the painter translates the context by the pan).
import type { Markup, Point } from "../../markups/markup";
import type { PathSink } from "./shapes";

type Ctx = CanvasRenderingContext2D;
export type PathSlot = "fill" | "outline" | "head" | "leader";
export type Trace = (path: PathSink & Pick<CanvasPath, "arc" | "ellipse">) => void;

interface Kept {
  zoom: number;
  points: readonly Point[];
  paths: Partial<Record<PathSlot, Path2D>>;
  /** What else each path's shape was traced for (see `fit` below). */
  fits: Partial<Record<PathSlot, number>>;
}

const kept = new WeakMap<Markup, Kept>();

function keptAt(markup: Markup, zoom: number): Kept {
  let entry = kept.get(markup);
  if (!entry || entry.zoom !== zoom) {
    entry = { zoom, points: markup.geometry.points.map((p) => ({ x: p.x * zoom, y: p.y * zoom })), paths: {}, fits: {} };
    kept.set(markup, entry);
  }
  return entry;
}

/** The markup's points times the zoom (screen px before the pan). */
export function zoomedPoints(markup: Markup, zoom: number): readonly Point[] {
  return keptAt(markup, zoom).points;
}

/** `fit`: a number the shape depends on besides the zoom (a callout's drawn height); another value traces it again. */
function keptPath(markup: Markup, slot: PathSlot, zoom: number, trace: Trace, fit: number): Path2D | null {
  if (typeof Path2D === "undefined") return null;
  const entry = keptAt(markup, zoom);
  let path = entry.paths[slot];
  if (!path || entry.fits[slot] !== fit) {
    path = new Path2D();
    trace(path);
    entry.paths[slot] = path;
    entry.fits[slot] = fit;
  }
  return path;
}

export function fillMarkupPath(ctx: Ctx, markup: Markup, slot: PathSlot, zoom: number, trace: Trace, fit = 0): void {
  const path = keptPath(markup, slot, zoom, trace, fit);
  if (path) return ctx.fill(path);
  ctx.beginPath();
  trace(ctx);
  ctx.fill();
}

export function strokeMarkupPath(ctx: Ctx, markup: Markup, slot: PathSlot, zoom: number, trace: Trace, fit = 0): void {
  const path = keptPath(markup, slot, zoom, trace, fit);
  if (path) return ctx.stroke(path);
  ctx.beginPath();
  trace(ctx);
  ctx.stroke();
}
