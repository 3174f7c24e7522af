// Pieces every tool shares: pointer positions, snapping against the context, double-clicks,
// presets and the markup every tool creates.
import { newMarkup, type Geometry, type Markup, type MarkupStyle, type MarkupType, type Point } from "../../markups/markup";
import { paletteColorAt } from "../../markups/palette";
import type { ContentSnapConfig, SnapResult } from "../snap/snapPoint";
import { snapPoint, snapToMarkupVertices } from "../snap/snapPoint";
import type { ToolContext, ToolPointerEvent } from "./types";

export function screenPointOf(event: ToolPointerEvent, context: ToolContext): Point {
  const rect = context.canvas.getBoundingClientRect();
  return { x: event.clientX - rect.left, y: event.clientY - rect.top };
}

export function clientPointOf(screen: Point, context: ToolContext): Point {
  const rect = context.canvas.getBoundingClientRect();
  return { x: screen.x + rect.left, y: screen.y + rect.top };
}

export function zoomOf(context: ToolContext): number {
  return context.viewport.getState().zoom;
}

/** The content snap the canvas offers: on when the preference is on and Alt is not held. */
export function contentSnapOptions(context: ToolContext): ContentSnapConfig | null {
  const setting = context.getContentSnap();
  if (!setting.enabled) return null;
  return { image: context.getPageImageData(), scale: context.pageRenderScale, threshold: setting.threshold };
}

export interface SnapRequest {
  shift?: boolean;
  from?: Point | null;
}

/** Markup vertices, the drawing's lines and Shift 45°. */
export function fullSnap(context: ToolContext, screen: Point, request: SnapRequest = {}): SnapResult {
  return snapPoint(screen, {
    annotations: context.getPageAnnotations(),
    pdfToScreen: context.pdfToScreen,
    screenToPdf: context.screenToPdf,
    shift: request.shift,
    from: request.from,
    content: contentSnapOptions(context),
  });
}

export function vertexSnap(context: ToolContext, screen: Point, request: SnapRequest = {}): SnapResult {
  return snapToMarkupVertices(screen, {
    annotations: context.getPageAnnotations(),
    pdfToScreen: context.pdfToScreen,
    screenToPdf: context.screenToPdf,
    shift: request.shift,
    from: request.from,
  });
}

export const DOUBLE_CLICK_MS = 500;
export const DOUBLE_CLICK_PX = 6;

/** Pointer events carry no reliable click count: a second press within 500 ms and 6 px is a double-click. */
export class DoubleClickDetector {
  private last: { time: number; at: Point } | null = null;

  press(event: ToolPointerEvent, screen: Point): boolean {
    const last = this.last;
    const double =
      last !== null &&
      event.timeStamp - last.time <= DOUBLE_CLICK_MS &&
      Math.hypot(screen.x - last.at.x, screen.y - last.at.y) <= DOUBLE_CLICK_PX;
    // A double-click is consumed, so a third press starts over.
    this.last = double ? null : { time: event.timeStamp, at: screen };
    return double;
  }

  reset(): void {
    this.last = null;
  }
}

export const distance = (a: Point, b: Point): number => Math.hypot(b.x - a.x, b.y - a.y);

export function withPreset(style: MarkupStyle, context: ToolContext): MarkupStyle {
  const preset = context.getStylePreset();
  return preset ? { ...style, ...preset.style } : style;
}

export function userMarkup(type: MarkupType, geometry: Geometry, style: MarkupStyle, extra: Partial<Markup> = {}): Markup {
  return newMarkup({ type, source: "user", status: "active", pageIndex: 0, geometry, style, ...extra });
}

/** Areas and lengths count apart, so each gets its own run through the palette. */
export function measurementColor(context: ToolContext, geometry: "polygon" | "line"): string {
  let n = 0;
  for (const m of context.getAnnotations()) {
    if (m.geometry?.type !== geometry) continue;
    if (m.type === "measurement" || (geometry === "line" && m.type === "dimension")) n++;
  }
  return paletteColorAt(n).stroke;
}

export function rectCorners(a: Point, b: Point): [Point, Point, Point, Point] {
  const left = Math.min(a.x, b.x);
  const right = Math.max(a.x, b.x);
  const top = Math.min(a.y, b.y);
  const bottom = Math.max(a.y, b.y);
  return [
    { x: left, y: top },
    { x: right, y: top },
    { x: right, y: bottom },
    { x: left, y: bottom },
  ];
}

export function capturePointer(event: ToolPointerEvent, context: ToolContext): void {
  try {
    context.canvas.setPointerCapture?.(event.pointerId);
  } catch {
    // A pointer that is already gone cannot be captured; the gesture still works inside the canvas.
  }
}

export function strokePath(ctx: CanvasRenderingContext2D, points: readonly Point[], closed = false): void {
  if (points.length === 0) return;
  ctx.beginPath();
  ctx.moveTo(points[0]!.x, points[0]!.y);
  for (let i = 1; i < points.length; i++) ctx.lineTo(points[i]!.x, points[i]!.y);
  if (closed) ctx.closePath();
}

export function fillCircle(ctx: CanvasRenderingContext2D, p: Point, radius: number, color: string): void {
  ctx.beginPath();
  ctx.arc(p.x, p.y, radius, 0, Math.PI * 2);
  ctx.fillStyle = color;
  ctx.fill();
}

/** A filled, stroked circle: the hover marks of the click tools. */
export function ringAt(ctx: CanvasRenderingContext2D, p: Point, radius: number, fill: string, stroke: string, dash: number[] = []): void {
  ctx.beginPath();
  ctx.arc(p.x, p.y, radius, 0, Math.PI * 2);
  ctx.fillStyle = fill;
  ctx.fill();
  ctx.setLineDash(dash);
  ctx.lineWidth = 1.5;
  ctx.strokeStyle = stroke;
  ctx.stroke();
}
