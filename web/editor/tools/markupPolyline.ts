import { distance, fillCircle, fullSnap, screenPointOf, strokePath, userMarkup, withPreset } from "./gesture";
import { ClickPath } from "./pointer";
import type { EditorTool } from "./types";

const FINISH_RADIUS = 6;
const COLOR = "#0e9f6e";

export function createMarkupPolylineTool(): EditorTool {
  const path = new ClickPath();
  return {
    name: "markup-polyline",
    cursor: "crosshair",
    onPointerDown(event, context) {
      const press = path.press(event, context);
      if (!press) return;
      const { screen, double } = press;
      const { points } = path;
      const last = path.lastOnScreen(context);
      if (last && (double || distance(screen, last) <= FINISH_RADIUS)) {
        if (points.length >= 2) {
          const style = withPreset({ strokeColor: COLOR, strokeWidth: 1.75 }, context);
          context.onAnnotationAdd(userMarkup("polyline", { type: "line", points }, style));
        }
        path.reset();
        return;
      }
      points.push(context.screenToPdf(path.hover.set(fullSnap(context, screen, { shift: event.shiftKey, from: last }))));
    },
    onPointerMove(event, context) {
      path.hover.set(fullSnap(context, screenPointOf(event, context), { shift: event.shiftKey, from: path.lastOnScreen(context) }));
    },
    onDrawOverlay(ctx, _view, context) {
      const screen = path.onScreen(context);
      const hover = path.hover.point;
      ctx.save();
      if (screen.length > 0) {
        strokePath(ctx, hover ? [...screen, hover] : screen);
        ctx.setLineDash([5, 3]);
        ctx.lineWidth = 1.75;
        ctx.strokeStyle = COLOR;
        ctx.stroke();
      }
      for (const p of screen) fillCircle(ctx, p, 3.5, COLOR);
      ctx.restore();
      path.hover.drawIndicator(ctx);
    },
    reset() {
      path.reset();
    },
  };
}
