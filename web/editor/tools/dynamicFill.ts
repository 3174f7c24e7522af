import type { Point } from "../../markups/markup";
import { MeasurementCalculator } from "../../markups/measurement";
import { fillPlaceholders, type Translator } from "../../text/translator";
import { clampThreshold } from "../region/pageImage";
import { detectRegionPolygon, fillPixelCap } from "../region/regionEngine";
import { areaMarkup } from "./areaMarkup";
import { measurementColor, ringAt, screenPointOf } from "./gesture";
import type { DynamicFillTool } from "./types";

export function createDynamicFillTool(t: Translator): DynamicFillTool {
  let threshold = 128;
  let hover: Point | null = null;
  return {
    name: "dynamic-fill",
    cursor: "crosshair",
    setThreshold(n) {
      threshold = clampThreshold(n);
    },
    getThreshold() {
      return threshold;
    },
    onPointerDown(event, context) {
      if (event.button !== 0) return;
      const hint = (text: string): void => context.onStatusHint?.(text);
      const calibration = context.calibration;
      if (!calibration) {
        context.onCalibrationNeeded();
        return;
      }
      const image = context.getPageImageData();
      if (!image) {
        hint(t("fill_no_image"));
        return;
      }
      const scale = context.pageRenderScale;
      const page = context.screenToPdf(screenPointOf(event, context));
      const seed = { x: page.x * scale, y: page.y * scale };
      if (!(seed.x >= 0 && seed.y >= 0 && seed.x < image.width && seed.y < image.height)) {
        hint(t("fill_click_inside"));
        return;
      }
      const region = detectRegionPolygon(image, seed, {
        threshold,
        simplifyEpsilon: Math.max(1.5, scale),
        maxPixels: fillPixelCap(scale),
      });
      if (region.seedOnWall) {
        hint(t("fill_on_wall"));
        return;
      }
      if (region.escaped || !region.pixelPolygon || region.pixelPolygon.length < 3) {
        hint(t("fill_not_closed"));
        return;
      }
      const points = region.pixelPolygon.map((p) => ({ x: p.x / scale, y: p.y / scale }));
      const result = MeasurementCalculator.measureArea(points, calibration, "sqm", 0.24);
      context.onAnnotationAdd(areaMarkup(points, measurementColor(context, "polygon"), result));
      hint(fillPlaceholders(t("fill_done"), { value: result.displayValue }));
    },
    onPointerMove(event, context) {
      hover = screenPointOf(event, context);
    },
    onDrawOverlay(ctx) {
      if (!hover) return;
      ctx.save();
      ringAt(ctx, hover, 9, "rgba(37,99,235,0.12)", "#2563EB");
      ctx.beginPath();
      for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]] as const) {
        ctx.moveTo(hover.x + dx * 4, hover.y + dy * 4);
        ctx.lineTo(hover.x + dx * 13, hover.y + dy * 13);
      }
      ctx.stroke();
      ctx.restore();
    },
    reset() {
      hover = null;
    },
  };
}
