import type { Point } from "../../markups/markup";
import { clientPointOf, ringAt, screenPointOf } from "./gesture";
import type { EditorTool } from "./types";

export function createMaterialPinTool(): EditorTool {
  let hover: Point | null = null;
  return {
    name: "material-pin",
    cursor: "copy",
    onPointerDown(event, context) {
      if (event.button !== 0) return;
      const screen = screenPointOf(event, context);
      context.onMaterialPinInput?.(clientPointOf(screen, context), context.screenToPdf(screen));
    },
    onPointerMove(event, context) {
      hover = screenPointOf(event, context);
    },
    onDrawOverlay(ctx) {
      if (!hover) return;
      ctx.save();
      ringAt(ctx, hover, 10, "rgba(14,159,110,0.35)", "#0e9f6e", [3, 2]);
      ctx.restore();
    },
    reset() {
      hover = null;
    },
  };
}
