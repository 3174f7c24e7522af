// Canvas state set only when it changes: assigning a colour parses it, and a save/restore
// per markup costs more than the markup itself.
type Ctx = CanvasRenderingContext2D;

const NO_DASH: readonly number[] = [];
const THIN_LINE_PX = 2;

function sameDash(a: readonly number[], b: readonly number[]): boolean {
  return a === b || (a.length === b.length && a.every((v, i) => v === b[i]));
}

export class Pen {
  private fill: unknown;
  private stroke: unknown;
  private width = NaN;
  private dashes: readonly number[] | null = null;
  private alpha = NaN;
  private currentFont = "";
  private align = "";
  private joint = "";
  private baseline = "";

  constructor(readonly ctx: Ctx) {}

  /** Someone else drew on the context: every value is set again. */
  forget(): void {
    this.fill = this.stroke = undefined;
    this.width = this.alpha = NaN;
    this.dashes = null;
    this.currentFont = this.align = this.baseline = this.joint = "";
  }

  fillStyle(value: string): void {
    if (value !== this.fill) this.ctx.fillStyle = this.fill = value;
  }

  strokeStyle(value: string): void {
    if (value !== this.stroke) this.ctx.strokeStyle = this.stroke = value;
  }

  lineWidth(value: number): void {
    if (value !== this.width) this.ctx.lineWidth = this.width = value;
  }

  dash(value: readonly number[] = NO_DASH): void {
    if (this.dashes && sameDash(value, this.dashes)) return;
    this.ctx.setLineDash(value as number[]);
    this.dashes = value;
  }

  /**
   * Round joins, except on thin lines, where a bevel (or a rectangle's square corner) differs
   * by a fraction of a pixel and rasterises far faster.
   */
  join(shape: "path" | "rect"): void {
    const join = this.width > THIN_LINE_PX ? "round" : shape === "rect" ? "miter" : "bevel";
    if (join !== this.joint) this.ctx.lineJoin = this.joint = join;
  }

  globalAlpha(value: number): void {
    if (value !== this.alpha) this.ctx.globalAlpha = this.alpha = value;
  }

  font(value: string): void {
    if (value !== this.currentFont) this.ctx.font = this.currentFont = value;
  }

  text(align: CanvasTextAlign, baseline: CanvasTextBaseline): void {
    if (align !== this.align) this.ctx.textAlign = this.align = align;
    if (baseline !== this.baseline) this.ctx.textBaseline = this.baseline = baseline;
  }
}
