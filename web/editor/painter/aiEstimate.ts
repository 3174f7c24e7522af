// The estimate layer: the regions an analysis found, the accepted slab measurements and the
// open proposal with its quantity card. Outlines are in page units.
import { centroid } from "../../markups/geometry";
import type { Point } from "../../markups/markup";
import { formatTwoDecimals } from "../../markups/format";
import { colorWithAlpha, PAINT_COLORS } from "./colors";
import { toScreenPoints, tracePolygon } from "./markups";
import { withShadow } from "./pill";

type Ctx = CanvasRenderingContext2D;

const UI_FONT = "system-ui, -apple-system, sans-serif";
const PULSE_FRAMES = 108;

export interface EstimateQuantity {
  poly: readonly Point[];
  area: number;
  thickness: number;
  vol: number;
}

export interface EstimateLayerState {
  detectedRegions: readonly { id: string; poly: readonly Point[] }[];
  measurements: readonly EstimateQuantity[];
  suggestion: (EstimateQuantity & { status: "measuring" | "proposed" | "editing" }) | null;
}

/** Round vertex handles; the editing size is larger, so they are easy to grab. */
export function paintVertices(ctx: Ctx, pts: readonly Point[], radius: number, lineWidth: number, color: string): void {
  ctx.setLineDash([]);
  ctx.fillStyle = "#ffffff";
  ctx.strokeStyle = color;
  ctx.lineWidth = lineWidth;
  for (const p of pts) {
    ctx.beginPath();
    ctx.arc(p.x, p.y, radius, 0, Math.PI * 2);
    ctx.fill();
    ctx.stroke();
  }
}

/** Area over "× thickness = volume", on a rounded card at the outline's centroid. */
function paintQuantityCard(ctx: Ctx, q: EstimateQuantity, pts: readonly Point[], fill: string): void {
  const first = `${formatTwoDecimals(q.area)} ㎡`;
  const second = `× ${Number(q.thickness.toFixed(3))}m = ${formatTwoDecimals(q.vol)} ㎥`;
  const firstFont = `600 14px ${UI_FONT}`;
  const secondFont = `500 12px ${UI_FONT}`;
  ctx.font = firstFont;
  const firstWidth = ctx.measureText(first).width;
  ctx.font = secondFont;
  const width = Math.max(firstWidth, ctx.measureText(second).width) + 24;
  const height = 44;
  const c = centroid(pts);
  const x = c.x - width / 2;
  const y = c.y - height / 2;
  ctx.setLineDash([]);
  withShadow(ctx, { color: "rgba(0,0,0,0.18)", blur: 8, offsetY: 2 }, () => {
    ctx.beginPath();
    ctx.roundRect(x, y, width, height, 12);
    ctx.fillStyle = fill;
    ctx.fill();
  });
  ctx.fillStyle = "#ffffff";
  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
  ctx.font = firstFont;
  ctx.fillText(first, c.x, y + 15);
  ctx.save();
  ctx.globalAlpha *= 0.8;
  ctx.font = secondFont;
  ctx.fillText(second, c.x, y + 31);
  ctx.restore();
}

export function paintEstimateLayer(ctx: Ctx, state: EstimateLayerState, zoom: number, pan: Point, frame: number): void {
  const violet = PAINT_COLORS.estimateViolet;
  const green = PAINT_COLORS.acceptedGreen;
  ctx.save();
  for (const region of state.detectedRegions) {
    const pts = toScreenPoints(region.poly, zoom, pan);
    if (pts.length < 2) continue;
    tracePolygon(ctx, pts, true);
    ctx.fillStyle = colorWithAlpha(violet, 0.07);
    ctx.fill();
    ctx.strokeStyle = colorWithAlpha(violet, 0.55);
    ctx.lineWidth = 1.5;
    ctx.setLineDash([7, 5]);
    ctx.stroke();
    const c = centroid(pts);
    const f = (frame % PULSE_FRAMES) / PULSE_FRAMES;
    ctx.setLineDash([]);
    if (f < 0.7) {
      ctx.beginPath();
      ctx.arc(c.x, c.y, 16 * (0.4 + 0.7 * f), 0, Math.PI * 2);
      ctx.strokeStyle = colorWithAlpha(violet, 0.8 * (1 - f / 0.7));
      ctx.stroke();
    }
    ctx.beginPath();
    ctx.arc(c.x, c.y, 4, 0, Math.PI * 2);
    ctx.fillStyle = violet;
    ctx.fill();
  }
  for (const m of state.measurements) {
    const pts = toScreenPoints(m.poly, zoom, pan);
    if (pts.length < 2) continue;
    tracePolygon(ctx, pts, true);
    ctx.fillStyle = colorWithAlpha(green, 0.11);
    ctx.fill();
    ctx.setLineDash([]);
    ctx.strokeStyle = green;
    ctx.lineWidth = 2;
    ctx.lineJoin = "round";
    ctx.stroke();
    paintVertices(ctx, pts, 4.5, 1.75, green);
    paintQuantityCard(ctx, m, pts, PAINT_COLORS.acceptedGreenDark);
  }
  const s = state.suggestion;
  const pts = s ? toScreenPoints(s.poly, zoom, pan) : [];
  if (s && pts.length >= 2) {
    tracePolygon(ctx, pts, true);
    ctx.fillStyle = colorWithAlpha(violet, 0.1);
    ctx.fill();
    ctx.strokeStyle = violet;
    ctx.lineWidth = 2.25;
    if (s.status === "measuring") {
      ctx.setLineDash([12, 7]);
      ctx.lineDashOffset = -((frame * 0.9) % 1900);
      ctx.stroke();
    } else {
      ctx.setLineDash([]);
      ctx.stroke();
      const editing = s.status === "editing";
      paintVertices(ctx, pts, editing ? 7 : 4.5, editing ? 2.25 : 1.75, violet);
      paintQuantityCard(ctx, s, pts, violet);
    }
  }
  ctx.restore();
}
