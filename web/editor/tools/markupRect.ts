import { dragTool, height, squareFrom, width } from "./drag";
import { fullSnap, rectCorners, strokePath, userMarkup, withPreset } from "./gesture";
import type { EditorTool } from "./types";

const MIN_SIZE = 5;

export function createMarkupRectTool(): EditorTool {
  return dragTool({
    name: "markup-rect",
    locate(screen, start, event, context) {
      const snapped = fullSnap(context, screen);
      return start && event.shiftKey && !snapped.snapPoint ? squareFrom(start, screen) : snapped;
    },
    finish(a, b, context) {
      if (width(a, b) < MIN_SIZE || height(a, b) < MIN_SIZE) return;
      const points = rectCorners(context.screenToPdf(a), context.screenToPdf(b));
      const style = withPreset({ strokeColor: "#2563EB", fillColor: "rgba(37,99,235,0.1)", strokeWidth: 1.5 }, context);
      context.onAnnotationAdd(userMarkup("rect", { type: "rect", points }, style));
    },
    preview(ctx, start, current) {
      strokePath(ctx, rectCorners(start, current), true);
      ctx.fillStyle = "rgba(37,99,235,0.06)";
      ctx.fill();
      ctx.setLineDash([4, 3]);
      ctx.lineWidth = 1.5;
      ctx.strokeStyle = "#2563EB";
      ctx.stroke();
    },
  });
}
