import { dragTool, height, squareFrom, width } from "./drag";
import { rectCorners, userMarkup, withPreset } from "./gesture";
import type { EditorTool } from "./types";

const MIN_SIZE = 5;
const COLOR = "#0e9f6e";

export function createMarkupOvalTool(): EditorTool {
  return dragTool({
    name: "markup-oval",
    locate: (screen, start, event) => (start && event.shiftKey ? squareFrom(start, screen) : screen),
    finish(a, b, context) {
      if (width(a, b) < MIN_SIZE || height(a, b) < MIN_SIZE) return;
      const points = rectCorners(context.screenToPdf(a), context.screenToPdf(b));
      const style = withPreset({ strokeColor: COLOR, fillColor: "rgba(14,159,110,0.08)", strokeWidth: 1.5 }, context);
      context.onAnnotationAdd(userMarkup("oval", { type: "ellipse", points }, style));
    },
    preview(ctx, start, current) {
      const [tl, , br] = rectCorners(start, current);
      ctx.beginPath();
      ctx.ellipse((tl.x + br.x) / 2, (tl.y + br.y) / 2, (br.x - tl.x) / 2, (br.y - tl.y) / 2, 0, 0, Math.PI * 2);
      ctx.setLineDash([4, 3]);
      ctx.lineWidth = 1.5;
      ctx.strokeStyle = COLOR;
      ctx.stroke();
    },
  });
}
