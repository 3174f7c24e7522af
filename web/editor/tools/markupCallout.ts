import type { Point } from "../../markups/markup";
import { drawArrowhead } from "../painter/shapes";
import { capturePointer, clientPointOf, distance, screenPointOf, strokePath, zoomOf } from "./gesture";
import type { EditorTool } from "./types";

const BOX_WIDTH = 140;
const BOX_HEIGHT = 48;
const DRAG_DISTANCE = 8;
const COLOR = "#0e9f6e";

/** The box's top-left on screen: beside the pointer after a drag, above and right of the tip after a click. */
export function calloutBoxOrigin(tip: Point, pointer: Point): Point {
  if (distance(tip, pointer) > DRAG_DISTANCE) return { x: pointer.x, y: pointer.y - BOX_HEIGHT / 2 };
  return { x: tip.x + 24, y: tip.y - BOX_HEIGHT - 8 };
}

export function createMarkupCalloutTool(): EditorTool {
  let tip: Point | null = null;
  let current: Point | null = null;
  return {
    name: "markup-callout",
    cursor: "crosshair",
    onPointerDown(event, context) {
      if (event.button !== 0) return;
      tip = screenPointOf(event, context);
      current = tip;
      capturePointer(event, context);
    },
    onPointerMove(event, context) {
      if (tip) current = screenPointOf(event, context);
    },
    onPointerUp(event, context) {
      if (!tip) return;
      const pointer = screenPointOf(event, context);
      const origin = calloutBoxOrigin(tip, pointer);
      const end = { x: origin.x + BOX_WIDTH, y: origin.y + BOX_HEIGHT };
      const fontSize = context.getStylePreset()?.style.fontSize ?? 14;
      const pageTip = context.screenToPdf(tip);
      tip = null;
      current = null;
      context.onCalloutInput(
        clientPointOf(origin, context),
        pageTip,
        context.screenToPdf(origin),
        context.screenToPdf(end),
        fontSize,
        zoomOf(context),
      );
    },
    onDrawOverlay(ctx) {
      if (!tip || !current || distance(tip, current) <= DRAG_DISTANCE) return;
      const origin = calloutBoxOrigin(tip, current);
      const leaderStart = { x: origin.x, y: origin.y + BOX_HEIGHT / 2 };
      ctx.save();
      ctx.strokeStyle = COLOR;
      ctx.fillStyle = COLOR;
      ctx.lineWidth = 1.5;
      strokePath(ctx, [leaderStart, tip]);
      ctx.stroke();
      drawArrowhead(ctx, leaderStart, tip, 11);
      ctx.fillStyle = "rgba(14,159,110,0.06)";
      ctx.fillRect(origin.x, origin.y, BOX_WIDTH, BOX_HEIGHT);
      ctx.setLineDash([4, 3]);
      ctx.strokeRect(origin.x, origin.y, BOX_WIDTH, BOX_HEIGHT);
      ctx.restore();
    },
    reset() {
      tip = null;
      current = null;
    },
  };
}
