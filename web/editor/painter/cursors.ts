// Other people's pointers on the sheet.
import type { Point } from "../../markups/markup";
import { PAINT_COLORS } from "./colors";
import { drawPill, withShadow } from "./pill";

export interface RemoteParticipant {
  userId: string;
  name: string;
  color?: string;
  online?: boolean;
  /** Page units. */
  cursor?: Point | null;
}

const ARROW: readonly [number, number][] = [[0, 0], [0, 16], [4.5, 12], [7.5, 18], [10, 16.5], [7, 10.5], [12.5, 10.5]];

export function paintRemoteCursors(ctx: CanvasRenderingContext2D, participants: readonly RemoteParticipant[], localUserId: string | undefined, zoom: number, pan: Point): void {
  for (const person of participants) {
    if (person.userId === localUserId || person.online === false || !person.cursor) continue;
    const x = person.cursor.x * zoom + pan.x;
    const y = person.cursor.y * zoom + pan.y;
    const color = person.color || PAINT_COLORS.defaultStroke;
    ctx.save();
    ctx.setLineDash([]);
    const arrow = () => {
      ctx.beginPath();
      ARROW.forEach(([dx, dy], i) => (i === 0 ? ctx.moveTo(x + dx, y + dy) : ctx.lineTo(x + dx, y + dy)));
      ctx.closePath();
      ctx.fillStyle = color;
      ctx.fill();
    };
    withShadow(ctx, { color: "rgba(0,0,0,0.25)", blur: 3, offsetY: 1 }, arrow);
    ctx.strokeStyle = "#ffffff";
    ctx.lineWidth = 1;
    ctx.stroke();
    drawPill(ctx, { text: person.name, font: "600 11px system-ui, -apple-system, sans-serif", inset: 7, height: 18, radius: 9, fill: color, left: x + 14, center: { x: 0, y: y + 14 + 9 } });
    ctx.restore();
  }
}
