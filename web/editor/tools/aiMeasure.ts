import type { Point } from "../../markups/markup";
import { dragTool } from "./drag";
import { rectCorners, strokePath } from "./gesture";
import type { EditorTool } from "./types";

const MIN_SIZE = 20;
const clamp = (v: number, lo: number, hi: number): number => Math.min(hi, Math.max(lo, v));

export function createAiMeasureTool(): EditorTool {
  return dragTool({
    name: "ai-measure",
    finish(start, end, context) {
      // Only the part on the page counts, so a drag mostly off the page is not sent as a region.
      const page = context.getPageScreenRect();
      if (!(page.width > 0 && page.height > 0)) return;
      const onPage = (p: Point): Point => ({
        x: clamp(p.x, page.left, page.left + page.width),
        y: clamp(p.y, page.top, page.top + page.height),
      });
      const [tl, , br] = rectCorners(onPage(start), onPage(end));
      if (br.x - tl.x < MIN_SIZE || br.y - tl.y < MIN_SIZE) return;
      const fraction = (p: Point): Point => ({
        x: clamp((p.x - page.left) / page.width, 0, 1),
        y: clamp((p.y - page.top) / page.height, 0, 1),
      });
      const [a, b, c, d] = rectCorners(tl, br).map(fraction) as [Point, Point, Point, Point];
      context.onAIMeasureRegion([a, b, c, d]);
    },
    preview(ctx, start, current) {
      strokePath(ctx, rectCorners(start, current), true);
      ctx.fillStyle = "rgba(139, 92, 246, 0.06)";
      ctx.fill();
      ctx.globalAlpha = 0.9;
      ctx.setLineDash([6, 4]);
      ctx.lineWidth = 2;
      ctx.strokeStyle = "#8B5CF6";
      ctx.stroke();
    },
  });
}
