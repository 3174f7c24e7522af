import type { Point } from "../../markups/markup";
import type { SnapResult } from "../snap/snapPoint";
import { drawSnapIndicator } from "../snap/indicator";
import { DoubleClickDetector, screenPointOf } from "./gesture";
import type { Context2D, ToolContext, ToolPointerEvent } from "./types";

/** The hover point of a click tool and the snap that produced it, for previews. */
export class Hover {
  point: Point | null = null;
  private snap: SnapResult | null = null;

  set(result: SnapResult): Point {
    this.snap = result;
    this.point = result.point;
    return result.point;
  }

  drawIndicator(ctx: Context2D): void {
    if (this.snap?.snapPoint) drawSnapIndicator(ctx, this.snap.snapPoint, this.snap.snapKind);
  }

  reset(): void {
    this.point = null;
    this.snap = null;
  }
}

/** The page points of a click-by-click tool, its hover point and its double-click memory. */
export class ClickPath {
  points: Point[] = [];
  readonly hover = new Hover();
  readonly clicks = new DoubleClickDetector();

  /** A left press as {screen point, double-click}; nothing for other buttons and for the tail of a finishing double-click. */
  press(event: ToolPointerEvent, context: ToolContext): { screen: Point; double: boolean } | null {
    if (event.button !== 0) return null;
    const screen = screenPointOf(event, context);
    const double = this.clicks.press(event, screen);
    if (double && this.points.length === 0) return null;
    return { screen, double };
  }

  /** The last point on screen: where Shift's 45° runs from. */
  lastOnScreen(context: ToolContext): Point | null {
    const last = this.points.at(-1);
    return last ? context.pdfToScreen(last) : null;
  }

  onScreen(context: ToolContext): Point[] {
    return this.points.map((p) => context.pdfToScreen(p));
  }

  reset(): void {
    this.points = [];
    this.hover.reset();
  }
}
