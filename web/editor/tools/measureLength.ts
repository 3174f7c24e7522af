import { MeasurementCalculator } from "../../markups/measurement";
import { dragTool } from "./drag";
import { distance, fullSnap, measurementColor, strokePath, userMarkup } from "./gesture";
import type { EditorTool } from "./types";

const MIN_LENGTH = 5;

export function createMeasureLengthTool(): EditorTool {
  let color = "#2563EB";
  return dragTool({
    name: "measure-length",
    locate: (screen, start, event, context) => fullSnap(context, screen, start ? { shift: event.shiftKey, from: start } : {}),
    canStart(context) {
      if (!context.calibration) {
        context.onCalibrationNeeded();
        return false;
      }
      color = measurementColor(context, "line");
      return true;
    },
    finish(a, b, context) {
      if (!context.calibration || distance(a, b) < MIN_LENGTH) return;
      const points = [context.screenToPdf(a), context.screenToPdf(b)];
      const result = MeasurementCalculator.measureLength(points, context.calibration, "m");
      context.onAnnotationAdd(
        userMarkup("dimension", { type: "line", points }, { strokeColor: color, strokeWidth: 2 }, {
          label: result.displayValue,
          payload: { measurement: result },
        }),
      );
    },
    preview(ctx, start, current) {
      strokePath(ctx, [start, current]);
      ctx.setLineDash([5, 3]);
      ctx.lineWidth = 2;
      ctx.strokeStyle = color;
      ctx.stroke();
    },
  });
}
