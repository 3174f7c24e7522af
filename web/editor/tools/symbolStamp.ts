import type { Point } from "../../markups/markup";
import type { SymbolPayload } from "../../markups/markup";
import type { BuildingSymbol } from "../library/symbols";
import { screenPointOf, userMarkup, zoomOf } from "./gesture";
import type { SymbolStampTool, ToolContext } from "./types";

const UNCALIBRATED_SIDE = 60;

/** The stamp's size on screen: its real size with calibration, else a 60 px square. */
function screenSize(symbol: BuildingSymbol, context: ToolContext): { w: number; h: number } {
  const perMm = context.calibration?.pdfPointsPerMm;
  if (!perMm) return { w: UNCALIBRATED_SIDE, h: UNCALIBRATED_SIDE };
  const zoom = zoomOf(context);
  return { w: symbol.defaultWidthMm * perMm * zoom, h: symbol.defaultHeightMm * perMm * zoom };
}

export function createSymbolStampTool(): SymbolStampTool {
  let symbol: BuildingSymbol | null = null;
  let hover: Point | null = null;
  return {
    name: "symbol-stamp",
    cursor: "copy",
    setSymbol(next) {
      symbol = next;
    },
    getSymbol() {
      return symbol;
    },
    onPointerDown(event, context) {
      if (event.button !== 0 || !symbol) return;
      const screen = screenPointOf(event, context);
      const { w, h } = screenSize(symbol, context);
      const corners = [
        { x: screen.x - w / 2, y: screen.y - h / 2 },
        { x: screen.x + w / 2, y: screen.y - h / 2 },
        { x: screen.x + w / 2, y: screen.y + h / 2 },
        { x: screen.x - w / 2, y: screen.y + h / 2 },
      ].map((p) => context.screenToPdf(p));
      const payload: SymbolPayload = { kind: "ks-symbol", symbolId: symbol.id, svgBody: symbol.svgBody, name: symbol.name };
      context.onAnnotationAdd(
        userMarkup("rect", { type: "rect", points: corners }, { strokeColor: "#3B82F6", strokeWidth: 1 }, { label: symbol.name, payload }),
      );
    },
    onPointerMove(event, context) {
      hover = screenPointOf(event, context);
    },
    onDrawOverlay(ctx, _view, context) {
      if (!hover || !symbol) return;
      const { w, h } = screenSize(symbol, context);
      ctx.save();
      ctx.fillStyle = "rgba(59,130,246,0.06)";
      ctx.fillRect(hover.x - w / 2, hover.y - h / 2, w, h);
      ctx.setLineDash([4, 3]);
      ctx.lineWidth = 1;
      ctx.strokeStyle = "#3B82F6";
      ctx.strokeRect(hover.x - w / 2, hover.y - h / 2, w, h);
      ctx.restore();
    },
    reset() {
      hover = null;
    },
  };
}
