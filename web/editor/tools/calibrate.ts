import type { Point } from "../../markups/markup";
import { clientPointOf, distance, fillCircle, fullSnap, screenPointOf, strokePath } from "./gesture";
import { Hover } from "./pointer";
import type { EditorTool } from "./types";

const COLOR = "#F59E0B";

export function createCalibrateTool(): EditorTool {
  let p1: Point | null = null;
  let p2: Point | null = null;
  const hover = new Hover();
  return {
    name: "calibrate",
    cursor: "crosshair",
    onPointerDown(event, context) {
      if (event.button !== 0 || p2) return;
      const screen = screenPointOf(event, context);
      if (!p1) {
        p1 = context.screenToPdf(hover.set(fullSnap(context, screen)));
        return;
      }
      const at = hover.set(fullSnap(context, screen, { shift: event.shiftKey, from: context.pdfToScreen(p1) }));
      p2 = context.screenToPdf(at);
      context.onCalibrationInput(distance(p1, p2), clientPointOf(at, context), [p1, p2]);
    },
    onPointerMove(event, context) {
      if (p2) return;
      const from = p1 ? context.pdfToScreen(p1) : null;
      hover.set(fullSnap(context, screenPointOf(event, context), { shift: event.shiftKey, from }));
    },
    onDrawOverlay(ctx, _view, context) {
      if (p1) {
        const a = context.pdfToScreen(p1);
        const b = p2 ? context.pdfToScreen(p2) : hover.point;
        ctx.save();
        if (b) {
          strokePath(ctx, [a, b]);
          ctx.setLineDash([5, 3]);
          ctx.lineWidth = 1.5;
          ctx.strokeStyle = COLOR;
          ctx.stroke();
        }
        fillCircle(ctx, a, 5, COLOR);
        if (p2 && b) fillCircle(ctx, b, 5, COLOR);
        ctx.restore();
      }
      if (!p2) hover.drawIndicator(ctx);
    },
    reset() {
      p1 = null;
      p2 = null;
      hover.reset();
    },
  };
}
