import type { Point } from "../../markups/markup";
import type { SnapResult } from "../snap/snapPoint";
import { drawSnapIndicator } from "../snap/indicator";
import { capturePointer, screenPointOf } from "./gesture";
import type { Context2D, EditorTool, ToolContext, ToolPointerEvent } from "./types";

/**
 * A press-move-release gesture in screen points. `locate` turns the raw pointer into the
 * gesture's point (snapping, Shift rules); it also runs while hovering, for the indicator.
 */
export class DragGesture {
  start: Point | null = null;
  current: Point | null = null;
  private snap: SnapResult | null = null;

  constructor(private readonly locate: (screen: Point, start: Point | null, event: ToolPointerEvent, context: ToolContext) => SnapResult | Point) {}

  get active(): boolean {
    return this.start !== null;
  }

  down(event: ToolPointerEvent, context: ToolContext): Point {
    const at = this.place(event, context, null);
    this.start = at;
    this.current = at;
    capturePointer(event, context);
    return at;
  }

  move(event: ToolPointerEvent, context: ToolContext): void {
    this.current = this.place(event, context, this.start);
  }

  /** The finished drag's two screen points, or nothing when no drag was going on. */
  up(event: ToolPointerEvent, context: ToolContext): [Point, Point] | null {
    if (!this.start) return null;
    const end = this.place(event, context, this.start);
    const start = this.start;
    this.reset();
    return [start, end];
  }

  drawIndicator(ctx: Context2D): void {
    if (this.snap?.snapPoint) drawSnapIndicator(ctx, this.snap.snapPoint, this.snap.snapKind);
  }

  reset(): void {
    this.start = null;
    this.current = null;
    this.snap = null;
  }

  private place(event: ToolPointerEvent, context: ToolContext, start: Point | null): Point {
    const located = this.locate(screenPointOf(event, context), start, event, context);
    if ("point" in located) {
      this.snap = located;
      return located.point;
    }
    this.snap = null;
    return located;
  }
}

export const width = (a: Point, b: Point): number => Math.abs(b.x - a.x);
export const height = (a: Point, b: Point): number => Math.abs(b.y - a.y);

/** Shift makes a box square: the side is the larger extent, each sign kept (0 counts as +). */
export function squareFrom(start: Point, end: Point): Point {
  const dx = end.x - start.x;
  const dy = end.y - start.y;
  const side = Math.max(Math.abs(dx), Math.abs(dy));
  return { x: start.x + (dx < 0 ? -side : side), y: start.y + (dy < 0 ? -side : side) };
}

export interface DragToolSpec {
  name: EditorTool["name"];
  cursor?: string;
  locate?: ConstructorParameters<typeof DragGesture>[0];
  /** Before the press (a calibration check); false stops the gesture. */
  canStart?(context: ToolContext): boolean;
  finish(start: Point, end: Point, context: ToolContext): void;
  preview(ctx: Context2D, start: Point, current: Point, context: ToolContext): void;
}

/** A tool that is one left-button drag: press, follow, finish on release. */
export function dragTool(spec: DragToolSpec): EditorTool {
  const drag = new DragGesture(spec.locate ?? ((screen) => screen));
  return {
    name: spec.name,
    cursor: spec.cursor ?? "crosshair",
    onPointerDown(event, context) {
      if (event.button !== 0 || (spec.canStart && !spec.canStart(context))) return;
      drag.down(event, context);
    },
    onPointerMove(event, context) {
      drag.move(event, context);
    },
    onPointerUp(event, context) {
      const done = drag.up(event, context);
      if (done) spec.finish(done[0], done[1], context);
    },
    onDrawOverlay(ctx, _view, context) {
      if (drag.start && drag.current) {
        ctx.save();
        spec.preview(ctx, drag.start, drag.current, context);
        ctx.restore();
      }
      drag.drawIndicator(ctx);
    },
    reset() {
      drag.reset();
    },
  };
}
