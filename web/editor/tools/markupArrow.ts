import { drawArrowhead } from "../painter/shapes";
import { dragTool } from "./drag";
import { distance, fullSnap, strokePath, userMarkup, withPreset } from "./gesture";
import type { EditorTool } from "./types";

const MIN_LENGTH = 6;
const COLOR = "#0e9f6e";

export function createMarkupArrowTool(): EditorTool {
  return dragTool({
    name: "markup-arrow",
    locate: (screen, start, event, context) => fullSnap(context, screen, start ? { shift: event.shiftKey, from: start } : {}),
    finish(a, b, context) {
      if (distance(a, b) < MIN_LENGTH) return;
      const style = withPreset({ strokeColor: COLOR, strokeWidth: 1.75, arrowhead: true }, context);
      context.onAnnotationAdd(userMarkup("arrow", { type: "line", points: [context.screenToPdf(a), context.screenToPdf(b)] }, style));
    },
    preview(ctx, start, current) {
      ctx.strokeStyle = COLOR;
      ctx.fillStyle = COLOR;
      ctx.lineWidth = 1.75;
      strokePath(ctx, [start, current]);
      ctx.stroke();
      drawArrowhead(ctx, start, current, 12);
    },
  });
}
