import { dragTool, height, width } from "./drag";
import { rectCorners, strokePath, userMarkup, withPreset } from "./gesture";
import type { EditorTool } from "./types";

const MIN_SIZE = 5;
const FILL = "rgba(245,158,11,0.30)";

export function createMarkupHighlightTool(): EditorTool {
  return dragTool({
    name: "markup-highlight",
    finish(a, b, context) {
      if (width(a, b) < MIN_SIZE || height(a, b) < MIN_SIZE) return;
      const points = rectCorners(context.screenToPdf(a), context.screenToPdf(b));
      const style = withPreset({ fillColor: FILL, fillOpacity: 0.3, strokeWidth: 0 }, context);
      context.onAnnotationAdd(userMarkup("highlight", { type: "rect", points }, style));
    },
    preview(ctx, start, current) {
      strokePath(ctx, rectCorners(start, current), true);
      ctx.fillStyle = FILL;
      ctx.fill();
    },
  });
}
