// The AI layers over the page: measurement suggestions, review findings and located
// answers. Their shapes are fractions of the page, mapped onto the page's screen rectangle.
import { findingOutputType } from "../../assistant/answers";
import type { Answer, Finding, Suggestion } from "../../assistant/types";
import { centroid } from "../../markups/geometry";
import type { Point } from "../../markups/markup";
import type { ScreenRect } from "../canvas/view";
import { colorWithAlpha, PAINT_COLORS } from "./colors";
import { paintVertices } from "./aiEstimate";
import { tracePolygon } from "./markups";
import { drawPill, withShadow } from "./pill";

type Ctx = CanvasRenderingContext2D;

const UI_FONT = "system-ui, -apple-system, sans-serif";

export function pageFractionsToScreen(points: readonly Point[], rect: ScreenRect): Point[] {
  return points.map((p) => ({ x: rect.left + p.x * rect.width, y: rect.top + p.y * rect.height }));
}

export function paintAiSuggestions(ctx: Ctx, suggestions: readonly Suggestion[], rect: ScreenRect, editingId?: string | null): void {
  for (const s of suggestions) {
    if (s.status === "rejected") continue;
    const pts = pageFractionsToScreen(s.evidence.polygon, rect);
    if (pts.length < 2) continue;
    const accepted = s.status === "accepted";
    ctx.save();
    tracePolygon(ctx, pts, true);
    ctx.fillStyle = accepted ? "rgba(139,92,246,0.05)" : "rgba(139,92,246,0.08)";
    ctx.fill();
    ctx.strokeStyle = accepted ? "rgba(139,92,246,0.6)" : PAINT_COLORS.aiViolet;
    ctx.lineWidth = accepted ? 1.5 : 2;
    ctx.setLineDash(accepted ? [] : [8, 5]);
    ctx.stroke();
    if (s.result.displayText) {
      drawPill(ctx, {
        text: s.result.displayText,
        font: `600 14px ${UI_FONT}`,
        inset: 6,
        height: 26,
        radius: 4,
        fill: accepted ? "rgba(139,92,246,0.85)" : "rgba(139,92,246,0.9)",
        center: centroid(pts),
      });
    }
    if (s.id === editingId) paintVertices(ctx, pts, 7, 2.25, PAINT_COLORS.aiViolet);
    ctx.restore();
  }
}

function severityColor(severity: string): string {
  if (severity === "error") return PAINT_COLORS.findingError;
  if (severity === "warning") return PAINT_COLORS.findingWarning;
  return PAINT_COLORS.findingOther;
}

export function paintFindings(ctx: Ctx, findings: readonly Finding[], rect: ScreenRect, hoveredId?: string | null): void {
  for (const f of findings) {
    if (f.status === "rejected") continue;
    const pts = pageFractionsToScreen(f.region, rect);
    if (pts.length < 2) continue;
    const color = severityColor(f.severity);
    const accepted = f.status === "accepted";
    const hovered = f.id === hoveredId;
    ctx.save();
    tracePolygon(ctx, pts, true);
    ctx.fillStyle = colorWithAlpha(color, hovered ? 0.2 : accepted ? 0.06 : 0.1);
    ctx.fill();
    ctx.strokeStyle = color;
    ctx.setLineDash(hovered || accepted ? [] : [7, 4]);
    ctx.lineWidth = hovered ? (accepted ? 3 : 3.5) : accepted ? 1.5 : 2;
    if (hovered) withShadow(ctx, { color: colorWithAlpha(color, 0.5), blur: 12, offsetY: 0 }, () => ctx.stroke());
    else ctx.stroke();
    drawPill(ctx, { text: findingOutputType(f), font: `700 11px ${UI_FONT}`, inset: 6, height: 18, radius: 9, fill: color, center: centroid(pts) });
    ctx.restore();
  }
}

export function paintAnswers(ctx: Ctx, answers: readonly Answer[], rect: ScreenRect, frame: number): void {
  const p = (Math.sin(frame * 0.08) + 1) / 2;
  const violet = PAINT_COLORS.aiViolet;
  for (const answer of answers) {
    for (const location of answer.locations) {
      ctx.save();
      const region = location.region ? pageFractionsToScreen(location.region, rect) : [];
      if (region.length > 1) {
        tracePolygon(ctx, region, true);
        ctx.fillStyle = "rgba(139,92,246,0.06)";
        ctx.fill();
        ctx.strokeStyle = violet;
        ctx.lineWidth = 2;
        ctx.setLineDash([8, 5]);
        ctx.stroke();
      }
      const [at] = pageFractionsToScreen([location.point], rect) as [Point];
      ctx.setLineDash([]);
      ctx.beginPath();
      ctx.arc(at.x, at.y, 9 + 8 * p, 0, Math.PI * 2);
      ctx.strokeStyle = colorWithAlpha(violet, 0.5 * (1 - p) + 0.15);
      ctx.lineWidth = 2;
      ctx.stroke();
      ctx.beginPath();
      ctx.arc(at.x, at.y, 5, 0, Math.PI * 2);
      ctx.fillStyle = violet;
      ctx.fill();
      ctx.strokeStyle = "#ffffff";
      ctx.lineWidth = 1.5;
      ctx.stroke();
      if (location.label) {
        drawPill(ctx, { text: location.label, font: `600 12px ${UI_FONT}`, inset: 7, height: 20, radius: 10, fill: "rgba(139,92,246,0.92)", left: at.x + 17, center: { x: 0, y: at.y - 10 } });
      }
      ctx.restore();
    }
  }
}
