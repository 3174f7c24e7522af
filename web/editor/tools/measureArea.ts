import { MeasurementCalculator } from "../../markups/measurement";
import { fillFromStroke } from "../../markups/palette";
import { distance, fillCircle, fullSnap, measurementColor, screenPointOf, strokePath } from "./gesture";
import { areaMarkup } from "./areaMarkup";
import { ClickPath } from "./pointer";
import type { EditorTool } from "./types";

const CLOSE_RADIUS = 20;

export function createMeasureAreaTool(): EditorTool {
  const path = new ClickPath();
  let color: string | null = null;
  const reset = (): void => {
    path.reset();
    color = null;
  };
  return {
    name: "measure-area",
    cursor: "crosshair",
    onPointerDown(event, context) {
      if (event.button !== 0) return;
      const calibration = context.calibration;
      if (!calibration) {
        context.onCalibrationNeeded();
        return;
      }
      const screen = screenPointOf(event, context);
      const { points } = path;
      const at = path.hover.set(fullSnap(context, screen, { shift: event.shiftKey, from: path.lastOnScreen(context) }));
      if (points.length >= 3 && distance(screen, context.pdfToScreen(points[0]!)) <= CLOSE_RADIUS) {
        const result = MeasurementCalculator.measureArea(points, calibration, "sqm", 0.24);
        context.onAnnotationAdd(areaMarkup(points, color ?? measurementColor(context, "polygon"), result));
        reset();
        return;
      }
      color ??= measurementColor(context, "polygon");
      points.push(context.screenToPdf(at));
    },
    onPointerMove(event, context) {
      path.hover.set(fullSnap(context, screenPointOf(event, context), { shift: event.shiftKey, from: path.lastOnScreen(context) }));
    },
    onDrawOverlay(ctx, _view, context) {
      const stroke = color ?? "#2563EB";
      const screen = path.onScreen(context);
      const hover = path.hover.point;
      const outline = hover ? [...screen, hover] : screen;
      ctx.save();
      if (screen.length >= 3) {
        strokePath(ctx, outline, true);
        ctx.fillStyle = fillFromStroke(stroke, 0.15);
        ctx.fill();
      }
      if (outline.length >= 2) {
        strokePath(ctx, outline);
        ctx.setLineDash([5, 3]);
        ctx.lineWidth = 1.75;
        ctx.strokeStyle = stroke;
        ctx.stroke();
        ctx.setLineDash([]);
      }
      for (const p of screen) fillCircle(ctx, p, 4, stroke);
      if (screen.length >= 3) fillCircle(ctx, screen[0]!, 8, fillFromStroke(stroke, 0.4));
      ctx.restore();
      path.hover.drawIndicator(ctx);
    },
    reset,
  };
}
