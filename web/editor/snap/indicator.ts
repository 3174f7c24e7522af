import type { Point } from "../../markups/markup";
import type { Context2D } from "../tools/types";
import type { SnapKind } from "./snapPoint";

const MARKUP_BLUE = "#3B82F6";
const CONTENT_GREEN = "#0e9f6e";

function dot(ctx: Context2D, p: Point, radius: number, color: string): void {
  ctx.beginPath();
  ctx.arc(p.x, p.y, radius, 0, Math.PI * 2);
  ctx.fillStyle = color;
  ctx.fill();
}

/** The mark at a snapped point: blue for markup vertices, green for the drawing's own lines. */
export function drawSnapIndicator(ctx: Context2D, p: Point, kind: SnapKind | null | undefined): void {
  ctx.save();
  ctx.setLineDash([]);
  ctx.fillStyle = "#ffffff";
  if (!kind || kind === "markup") {
    ctx.fillRect(p.x - 5, p.y - 5, 10, 10);
    ctx.strokeStyle = MARKUP_BLUE;
    ctx.lineWidth = 1.5;
    ctx.strokeRect(p.x - 5, p.y - 5, 10, 10);
    dot(ctx, p, 1.5, MARKUP_BLUE);
    ctx.restore();
    return;
  }
  ctx.strokeStyle = CONTENT_GREEN;
  ctx.lineWidth = 1.75;
  switch (kind) {
    case "endpoint":
      ctx.fillRect(p.x - 5, p.y - 5, 10, 10);
      ctx.strokeRect(p.x - 5, p.y - 5, 10, 10);
      ctx.fillStyle = CONTENT_GREEN;
      ctx.fillRect(p.x - 1.5, p.y - 1.5, 3, 3);
      break;
    case "intersection": {
      const cross = (): void => {
        ctx.beginPath();
        ctx.moveTo(p.x - 6, p.y - 6);
        ctx.lineTo(p.x + 6, p.y + 6);
        ctx.moveTo(p.x + 6, p.y - 6);
        ctx.lineTo(p.x - 6, p.y + 6);
        ctx.stroke();
      };
      ctx.strokeStyle = "rgba(255,255,255,0.9)";
      ctx.lineWidth = 3.5;
      cross();
      ctx.strokeStyle = CONTENT_GREEN;
      ctx.lineWidth = 1.75;
      cross();
      break;
    }
    case "corner":
      ctx.beginPath();
      ctx.moveTo(p.x, p.y - 6);
      ctx.lineTo(p.x + 6, p.y);
      ctx.lineTo(p.x, p.y + 6);
      ctx.lineTo(p.x - 6, p.y);
      ctx.closePath();
      ctx.fill();
      ctx.stroke();
      break;
    default:
      ctx.beginPath();
      ctx.arc(p.x, p.y, 5, 0, Math.PI * 2);
      ctx.fill();
      ctx.stroke();
      dot(ctx, p, 1.5, CONTENT_GREEN);
  }
  ctx.restore();
}
