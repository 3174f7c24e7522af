// Rounded labels and shadows shared by the painter's layers.
import type { Point } from "../../markups/markup";

type Ctx = CanvasRenderingContext2D;

export interface Shadow {
  color: string;
  blur: number;
  offsetY: number;
}

export function withShadow(ctx: Ctx, shadow: Shadow, draw: () => void): void {
  ctx.save();
  ctx.shadowColor = shadow.color;
  ctx.shadowBlur = shadow.blur;
  ctx.shadowOffsetX = 0;
  ctx.shadowOffsetY = shadow.offsetY;
  draw();
  ctx.restore();
}

export interface Pill {
  text: string;
  font: string;
  inset: number;
  height: number;
  radius: number;
  fill: string;
  color?: string;
  shadow?: Shadow;
  /** Centre of the pill; or `left` with `center.y` as its middle. */
  center: Point;
  left?: number;
}

/** A filled rounded box around one line of text; returns its width. */
export function drawPill(ctx: Ctx, pill: Pill): number {
  ctx.save();
  ctx.font = pill.font;
  ctx.setLineDash([]);
  const width = ctx.measureText(pill.text).width + 2 * pill.inset;
  const x = pill.left ?? pill.center.x - width / 2;
  const y = pill.center.y - pill.height / 2;
  const box = () => {
    ctx.beginPath();
    ctx.roundRect(x, y, width, pill.height, pill.radius);
    ctx.fillStyle = pill.fill;
    ctx.fill();
  };
  if (pill.shadow) withShadow(ctx, pill.shadow, box);
  else box();
  ctx.fillStyle = pill.color ?? "#ffffff";
  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
  ctx.fillText(pill.text, x + width / 2, pill.center.y);
  ctx.restore();
  return width;
}
