import { traceRevisionCloud } from "../painter/shapes";
import { distance, fillCircle, screenPointOf, userMarkup, vertexSnap, withPreset } from "./gesture";
import { ClickPath } from "./pointer";
import type { EditorTool } from "./types";

const CLOSE_RADIUS = 20;
const COLOR = "#0e9f6e";

export function createMarkupCloudTool(): EditorTool {
  const path = new ClickPath();
  return {
    name: "markup-cloud",
    cursor: "crosshair",
    onPointerDown(event, context) {
      const press = path.press(event, context);
      if (!press) return;
      const { screen, double } = press;
      const { points } = path;
      const closes = points.length >= 3 && (double || distance(screen, context.pdfToScreen(points[0]!)) <= CLOSE_RADIUS);
      if (closes || (double && points.length === 2)) {
        if (points.length >= 3) {
          const style = withPreset({ strokeColor: COLOR, fillColor: "rgba(0,0,0,0)", strokeWidth: 1.5 }, context);
          context.onAnnotationAdd(userMarkup("cloud", { type: "polygon", points }, style));
        }
        path.reset();
        return;
      }
      points.push(context.screenToPdf(path.hover.set(vertexSnap(context, screen))));
    },
    onPointerMove(event, context) {
      path.hover.set(vertexSnap(context, screenPointOf(event, context), { shift: event.shiftKey, from: path.lastOnScreen(context) }));
    },
    onDrawOverlay(ctx, _view, context) {
      const screen = path.onScreen(context);
      const hover = path.hover.point;
      ctx.save();
      ctx.strokeStyle = COLOR;
      ctx.lineWidth = 1.5;
      traceRevisionCloud(ctx, hover ? [...screen, hover] : screen, 9, false);
      for (const p of screen) fillCircle(ctx, p, 3.5, COLOR);
      if (screen.length >= 3) fillCircle(ctx, screen[0]!, 8, "rgba(14,159,110,0.3)");
      ctx.restore();
      path.hover.drawIndicator(ctx);
    },
    reset() {
      path.reset();
    },
  };
}
