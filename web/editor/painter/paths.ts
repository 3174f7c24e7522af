// A markup's traced outlines kept as Path2D objects for the zoom they were traced at:
// stored markups are frozen copies, so an object's geometry never changes, and a repaint at
// the same zoom fills and strokes the kept paths instead of tracing every point again.
// Paths are in zoomed page units (the painter translates the context by the pan).
import type { Markup } from "../../markups/markup";
import type { PathSink } from "./shapes";

type Ctx = CanvasRenderingContext2D;
export type PathSlot = "fill" | "outline" | "head";
export type Trace = (path: PathSink & Pick<CanvasPath, "arc" | "ellipse">) => void;

const kept = new WeakMap<Markup, { zoom: number; paths: Partial<Record<PathSlot, Path2D>> }>();

function keptPath(markup: Markup, slot: PathSlot, zoom: number, trace: Trace): Path2D | null {
  if (typeof Path2D === "undefined") return null;
  let entry = kept.get(markup);
  if (!entry || entry.zoom !== zoom) {
    entry = { zoom, paths: {} };
    kept.set(markup, entry);
  }
  let path = entry.paths[slot];
  if (!path) {
    path = new Path2D();
    trace(path);
    entry.paths[slot] = path;
  }
  return path;
}

export function fillMarkupPath(ctx: Ctx, markup: Markup, slot: PathSlot, zoom: number, trace: Trace): void {
  const path = keptPath(markup, slot, zoom, trace);
  if (path) return ctx.fill(path);
  ctx.beginPath();
  trace(ctx);
  ctx.fill();
}

export function strokeMarkupPath(ctx: Ctx, markup: Markup, slot: PathSlot, zoom: number, trace: Trace): void {
  const path = keptPath(markup, slot, zoom, trace);
  if (path) return ctx.stroke(path);
  ctx.beginPath();
  trace(ctx);
  ctx.stroke();
}
