// Markups, their labels, review badges and selection frames, in screen pixels: points are
// transformed, line widths, fonts and badges keep their screen size at every zoom.
import type { Markup, Point } from "../../markups/markup";
import { hasReviewStatus, REVIEW_STATUS_STYLES } from "../../markups/reviewStatus";
import { markupScreenPaint, type LayerColorOf, type ScreenPaint } from "./colors";
import { CALLOUT_INSET, cssFamilyOf, cssFont, LINE_HEIGHT, TEXT_SIZE } from "./fonts";
import { Pen } from "./pen";
import { drawPill, withShadow } from "./pill";
import { fillMarkupPath, strokeMarkupPath, zoomedPoints, type Trace } from "./paths";
import { addArrowhead, addRevisionCloud, type PathSink } from "./shapes";
import { stampOrDraw, type SpriteBox, type SpriteCache } from "./sprites";
import { symbolImage, symbolOf, type SymbolImageCache } from "./symbols";
import { calloutTextWidth, wrappedBlock, type TextBlock } from "./text";
import type { PaintTheme } from "./theme";

export type Ctx = CanvasRenderingContext2D;

const UI_FONT = "system-ui, -apple-system, sans-serif";
const MARKER_RADIUS = 11;
const MARKER_SHADOW = { color: "rgba(0,0,0,0.22)", blur: 5, offsetY: 1 };

const BADGE_GLYPHS: Readonly<Record<string, string>> = {
  inReview: "⋯",
  approved: "✓",
  completed: "✓",
  rejected: "✕",
  cancelled: "✕",
};

export function toScreenPoints(points: readonly Point[], zoom: number, pan: Point): Point[] {
  return points.map((p) => ({ x: p.x * zoom + pan.x, y: p.y * zoom + pan.y }));
}

export interface ScreenBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

export function boundingBox(pts: readonly Point[]): ScreenBox {
  let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
  for (const p of pts) {
    if (p.x < minX) minX = p.x;
    if (p.x > maxX) maxX = p.x;
    if (p.y < minY) minY = p.y;
    if (p.y > maxY) maxY = p.y;
  }
  return { x: minX, y: minY, width: maxX - minX, height: maxY - minY };
}

export function addPolygon(path: PathSink, pts: readonly Point[], close: boolean): void {
  path.moveTo(pts[0]!.x, pts[0]!.y);
  for (let i = 1; i < pts.length; i++) path.lineTo(pts[i]!.x, pts[i]!.y);
  if (close) path.closePath();
}

export function tracePolygon(ctx: Ctx, pts: readonly Point[], close: boolean): void {
  ctx.beginPath();
  addPolygon(ctx, pts, close);
}

function calloutBox(pts: readonly Point[]) {
  return boundingBox([pts[1]!, pts[2]!]);
}

export interface MarkupPaintInput {
  markups: readonly Markup[];
  zoom: number;
  pan: Point;
  symbols: SymbolImageCache;
  repaint: () => void;
  theme: PaintTheme;
  layerColorOf?: LayerColorOf;
  /** Bitmaps of the constant-size markers and labels; without it they are drawn each time. */
  sprites?: SpriteCache;
}

const SYMBOL_DASH: readonly number[] = [3, 2];
const NO_TEXT: TextBlock = { lines: [], wrapped: "", widest: 0 };

const MARKER_BOX: SpriteBox = { left: -17, top: -17, width: 34, height: 36 };
const markerBox = () => MARKER_BOX;

/** Markups are traced in zoomed page units on a context moved by the pan, so kept paths serve every pan. */
export function paintMarkups(ctx: Ctx, input: MarkupPaintInput): void {
  ctx.save();
  ctx.translate(input.pan.x, input.pan.y);
  const pen = new Pen(ctx);
  for (const markup of input.markups) {
    if (markup.status === "rejected" || !markup.geometry?.points?.length) continue;
    paintOne(pen, markup, input);
  }
  ctx.restore();
}

function paintOne(pen: Pen, m: Markup, input: MarkupPaintInput): void {
  const { ctx } = pen;
  const { zoom, theme } = input;
  const pts = zoomedPoints(m, zoom);
  const paint = markupScreenPaint(m, input.layerColorOf?.(m));
  pen.strokeStyle(paint.stroke);
  pen.lineWidth(paint.lineWidth);
  pen.dash(m.style?.dashPattern);

  const symbol = symbolOf(m);
  if (symbol) {
    const box = boundingBox(pts);
    pen.dash(SYMBOL_DASH);
    pen.lineWidth(m.style?.strokeWidth ?? 1);
    pen.join("rect");
    ctx.strokeRect(box.x, box.y, box.width, box.height);
    const image = symbolImage(input.symbols, symbol.key, symbol.svgBody, theme.paperInk, input.repaint);
    if (!image) return;
    // A worker draws the symbol from a larger bitmap: shrinking it well keeps it as the SVG draws.
    ctx.imageSmoothingQuality = "high";
    ctx.drawImage(image, box.x, box.y, box.width, box.height);
    ctx.imageSmoothingQuality = "low";
    return;
  }

  switch (m.type) {
    case "cloud":
      pen.lineWidth(Math.max(1, paint.lineWidth));
      pen.dash();
      if (paint.fill && pts.length > 2) {
        pen.fillStyle(paint.fill);
        fillMarkupPath(ctx, m, "fill", zoom, (path) => addPolygon(path, pts, true));
      }
      pen.join("path");
      if (pts.length >= 2) strokeMarkupPath(ctx, m, "outline", zoom, (path) => addRevisionCloud(path, pts, 9, true));
      return;
    case "arrow": {
      const [from, to] = [pts[0]!, pts[pts.length - 1]!];
      pen.lineWidth(Math.max(1, paint.lineWidth));
      pen.join("path");
      strokeMarkupPath(ctx, m, "outline", zoom, (path) => addPolygon(path, [from, to], false));
      pen.fillStyle(paint.stroke);
      fillMarkupPath(ctx, m, "head", zoom, (path) => addArrowhead(path, from, to, 12));
      return;
    }
    case "highlight": {
      const box = boundingBox(pts);
      if (paint.fill) {
        pen.fillStyle(paint.fill);
        ctx.fillRect(box.x, box.y, box.width, box.height);
      }
      return;
    }
    case "oval": {
      const box = boundingBox(pts);
      const trace: Trace = (path) => path.ellipse(box.x + box.width / 2, box.y + box.height / 2, box.width / 2, box.height / 2, 0, 0, Math.PI * 2);
      if (paint.fill) {
        pen.fillStyle(paint.fill);
        fillMarkupPath(ctx, m, "outline", zoom, trace);
      }
      pen.join("path");
      strokeMarkupPath(ctx, m, "outline", zoom, trace);
      return;
    }
    case "callout":
      if (pts.length >= 3) {
        paintCallout(pen, m, pts, paint, zoom, theme, input.sprites);
        return;
      }
      break;
    case "measurement":
      if (m.geometry.type === "point") {
        const ordinal = m.payload?.countOrdinal;
        if (stampOrDraw(ctx, input.sprites, `count|${paint.stroke}|${ordinal}`, pts[0]!, markerBox, (c, at) => paintCountMarker(c, at, paint.stroke, ordinal))) pen.forget();
        return;
      }
      break;
    case "material-pin":
      if (m.geometry.type === "point") {
        paintMaterialPin(pen, pts[0]!, zoom, theme, m.payload?.materialName, input.sprites);
        return;
      }
      break;
  }
  paintGeometry(pen, m, pts, paint, zoom);
  paintLabel(pen, m, pts, theme, paint.stroke, input.sprites);
}

/** Four corners on the axes, as rect markups are drawn: stroked as a rectangle, not a path. */
function axisBox(pts: readonly Point[]): ScreenBox | null {
  if (pts.length !== 4) return null;
  const [a, b, c, d] = pts as [Point, Point, Point, Point];
  const aligned = (a.y === b.y && b.x === c.x && c.y === d.y && d.x === a.x) || (a.x === b.x && b.y === c.y && c.x === d.x && d.y === a.y);
  return aligned ? boundingBox(pts) : null;
}

function paintGeometry(pen: Pen, m: Markup, pts: readonly Point[], paint: ScreenPaint, zoom: number): void {
  const { ctx } = pen;
  const type = m.geometry.type;
  if (type === "polygon" || type === "rect" || type === "ellipse") {
    const box = type === "rect" ? axisBox(pts) : null;
    if (paint.fill) pen.fillStyle(paint.fill);
    if (box) {
      if (paint.fill) ctx.fillRect(box.x, box.y, box.width, box.height);
      pen.join("rect");
      ctx.strokeRect(box.x, box.y, box.width, box.height);
      return;
    }
    const trace = (path: PathSink) => addPolygon(path, pts, true);
    if (paint.fill) fillMarkupPath(ctx, m, "outline", zoom, trace);
    pen.join("path");
    strokeMarkupPath(ctx, m, "outline", zoom, trace);
  } else if (type === "line") {
    pen.join("path");
    strokeMarkupPath(ctx, m, "outline", zoom, (path) => addPolygon(path, pts, false));
  } else if (type === "point" && m.type !== "text") {
    ctx.beginPath();
    ctx.arc(pts[0]!.x, pts[0]!.y, 4, 0, Math.PI * 2);
    pen.fillStyle(paint.fill ?? paint.stroke);
    ctx.fill();
  }
}

function paintCallout(pen: Pen, m: Markup, pts: readonly Point[], paint: ScreenPaint, zoom: number, theme: PaintTheme, sprites: SpriteCache | undefined): void {
  const { ctx } = pen;
  const tip = pts[0]!;
  const box = calloutBox(pts);
  const size = m.style?.fontSize ?? TEXT_SIZE.default;
  const lineHeight = LINE_HEIGHT * size;
  const font = cssFont(size, m.style?.fontFamily);
  pen.font(font);
  const block = m.label ? wrappedBlock(ctx, font, m.label, calloutTextWidth(box.width)) : NO_TEXT;
  const contentHeight = 2 * CALLOUT_INSET.y + block.lines.length * lineHeight;
  const height = m.style?.autoFit === false ? box.height : Math.max(box.height, contentHeight);
  const leftOfBox = tip.x < box.x;
  const anchor = { x: leftOfBox ? box.x : box.x + box.width, y: box.y + height / 2 };
  pen.lineWidth(Math.max(1, paint.lineWidth));
  pen.join("path");
  // The leader's end on the box moves with the drawn height, which a web font's arrival can change.
  strokeMarkupPath(ctx, m, "leader", zoom, (path) => addPolygon(path, [anchor, tip], false), height);
  pen.fillStyle(paint.stroke);
  fillMarkupPath(ctx, m, "head", zoom, (path) => addArrowhead(path, anchor, tip, 11), height);
  pen.globalAlpha(0.92);
  pen.fillStyle(theme.paper);
  ctx.fillRect(box.x, box.y, box.width, height);
  pen.globalAlpha(1);
  pen.join("rect");
  ctx.strokeRect(box.x, box.y, box.width, height);
  if (!block.lines.length) return;
  const ink = m.style?.fontColor ?? theme.paperInk;
  const drawLines = (c: Ctx, origin: Point) => {
    c.font = font;
    c.fillStyle = ink;
    c.textAlign = "left";
    c.textBaseline = "top";
    block.lines.forEach((line, i) => c.fillText(line, origin.x, origin.y + i * lineHeight));
  };
  const origin = { x: box.x + CALLOUT_INSET.x, y: box.y + CALLOUT_INSET.y };
  // The clip is only needed when the text runs past the box.
  const overflows = contentHeight - CALLOUT_INSET.y > height || block.widest > box.width - CALLOUT_INSET.x;
  if (!overflows) {
    const textBox = (): SpriteBox => ({ left: -2, top: -2, width: block.widest + 6, height: block.lines.length * lineHeight + 6 });
    const key = `callout|${font}|${ink}|${block.wrapped}`;
    if (stampOrDraw(ctx, sprites, key, origin, textBox, drawLines, "again")) pen.forget();
    return;
  }
  ctx.save();
  ctx.beginPath();
  ctx.rect(box.x, box.y, box.width, height);
  ctx.clip();
  drawLines(ctx, origin);
  ctx.restore();
  pen.forget();
}

function markerDisc(ctx: Ctx, at: Point, color: string): void {
  withShadow(ctx, MARKER_SHADOW, () => {
    ctx.beginPath();
    ctx.arc(at.x, at.y, MARKER_RADIUS, 0, Math.PI * 2);
    ctx.fillStyle = color;
    ctx.fill();
  });
  ctx.setLineDash([]);
  ctx.lineWidth = 2;
  ctx.strokeStyle = "#ffffff";
  ctx.stroke();
  ctx.fillStyle = "#ffffff";
  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
}

function paintCountMarker(ctx: Ctx, at: Point, color: string, ordinal: unknown): void {
  markerDisc(ctx, at, color);
  if (typeof ordinal !== "number") return;
  ctx.font = `700 12px ${UI_FONT}`;
  ctx.fillText(String(ordinal), at.x, at.y);
}

function paintMaterialPin(pen: Pen, at: Point, zoom: number, theme: PaintTheme, name: unknown, sprites: SpriteCache | undefined): void {
  const { ctx } = pen;
  const direct = stampOrDraw(ctx, sprites, `pin|${theme.accent}`, at, markerBox, (c, o) => {
    markerDisc(c, o, theme.accent);
    c.font = `700 12px ${UI_FONT}`;
    c.fillText("M", o.x, o.y);
  });
  if (direct) pen.forget();
  if (zoom <= 0.4 || typeof name !== "string" || !name) return;
  pen.font(`600 12px ${UI_FONT}`);
  const x = at.x + 17;
  const width = ctx.measureText(name).width + 8;
  pen.globalAlpha(0.85);
  pen.fillStyle(theme.paper);
  ctx.fillRect(x, at.y - 9, width, 18);
  pen.globalAlpha(1);
  pen.fillStyle(theme.paperInk);
  pen.text("left", "middle");
  ctx.fillText(name, x + 4, at.y);
}

const AREA_FONT = `600 13px ${UI_FONT}`;

function paintLabel(pen: Pen, m: Markup, pts: readonly Point[], theme: PaintTheme, stroke: string, sprites: SpriteCache | undefined): void {
  const { ctx } = pen;
  if (m.type === "measurement" && m.geometry.type === "polygon") {
    if (!m.label) return;
    const text = m.label;
    const mean = pts.reduce((s, p) => ({ x: s.x + p.x / pts.length, y: s.y + p.y / pts.length }), { x: 0, y: 0 });
    const pillBox = (c: Ctx): SpriteBox => {
      c.font = AREA_FONT;
      const width = c.measureText(text).width + 18;
      return { left: -width / 2 - 8, top: -19, width: width + 16, height: 40 };
    };
    const direct = stampOrDraw(ctx, sprites, `area|${stroke}|${text}`, mean, pillBox, (c, center) =>
      drawPill(c, { text, center, font: AREA_FONT, inset: 9, height: 22, radius: 11, fill: stroke, shadow: { color: "rgba(0,0,0,0.18)", blur: 6, offsetY: 1 } }),
    );
    if (direct) pen.forget();
    return;
  }
  const first = pts[0]!;
  const authorName = m.payload?.kind === "collab" ? m.payload.authorName : undefined;
  if (typeof authorName === "string" && authorName && typeof m.payload?.authorColor === "string") {
    drawPill(ctx, { text: authorName, center: { x: first.x, y: first.y - 22 }, font: `600 11px ${UI_FONT}`, inset: 6, height: 16, radius: 8, fill: m.payload.authorColor });
    pen.forget();
  }
  if (!m.label) return;
  const text = m.label;
  const font = `${m.style?.fontSize ?? 12}px ${cssFamilyOf(m.style?.fontFamily)}`;
  const ink = m.style?.fontColor ?? theme.paperInk;
  const labelBox = (c: Ctx): SpriteBox => {
    c.font = font;
    return { left: 0, top: -Math.max(20, (m.style?.fontSize ?? 12) * 1.5), width: c.measureText(text).width + 10, height: Math.max(24, (m.style?.fontSize ?? 12) * 2) };
  };
  const direct = stampOrDraw(ctx, sprites, `label|${font}|${ink}|${theme.paper}|${text}`, first, labelBox, (c, o) => {
    c.font = font;
    c.setLineDash([]);
    const width = c.measureText(text).width;
    c.save();
    c.globalAlpha *= 0.8;
    c.fillStyle = theme.paper;
    c.fillRect(o.x + 2, o.y - 18, width + 4, 14);
    c.restore();
    c.fillStyle = ink;
    c.textAlign = "left";
    c.textBaseline = "alphabetic";
    c.fillText(text, o.x + 4, o.y - 6);
  });
  if (direct) pen.forget();
}

const BADGE_BOX: SpriteBox = { left: -4, top: -4, width: 22, height: 24 };
const badgeBox = () => BADGE_BOX;

function paintBadge(ctx: Ctx, at: Point, color: string, glyph: string): void {
  withShadow(ctx, { color: "rgba(0,0,0,0.25)", blur: 2, offsetY: 1 }, () => {
    ctx.beginPath();
    ctx.roundRect(at.x, at.y, 14, 14, 3);
    ctx.fillStyle = color;
    ctx.fill();
  });
  ctx.fillStyle = "#ffffff";
  ctx.font = `bold 10px ${UI_FONT}`;
  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
  ctx.fillText(glyph, at.x + 7, at.y + 7);
}

export function paintReviewBadges(ctx: Ctx, markups: readonly Markup[], zoom: number, pan: Point, sprites?: SpriteCache): void {
  ctx.save();
  for (const m of markups) {
    const status = m.reviewStatus;
    if (m.status === "rejected" || !hasReviewStatus(status) || !m.geometry?.points?.length) continue;
    const color = REVIEW_STATUS_STYLES[status!].color;
    if (!color) continue;
    const pts = toScreenPoints(m.geometry.points, zoom, pan);
    const anchor = m.type === "callout" && pts.length >= 2 ? pts[1]! : boundingBox(pts);
    const glyph = BADGE_GLYPHS[status!] ?? "•";
    stampOrDraw(ctx, sprites, `badge|${color}|${glyph}`, { x: anchor.x - 16, y: anchor.y - 2 }, badgeBox, (c, at) => paintBadge(c, at, color, glyph));
  }
  ctx.restore();
}

/** Index by id per markups array, which stays the same until a markup changes. */
const indexByList = new WeakMap<readonly Markup[], Map<string, number>>();

/** The selected markups in paint order, without a pass over every markup each frame. */
function selectedInOrder(markups: readonly Markup[], selected: ReadonlySet<string>): readonly Markup[] {
  if (selected.size * 8 > markups.length) return markups.filter((m) => selected.has(m.id));
  let index = indexByList.get(markups);
  if (!index) {
    index = new Map();
    for (let i = markups.length - 1; i >= 0; i--) index.set(markups[i]!.id, i);
    indexByList.set(markups, index);
  }
  const at: number[] = [];
  for (const id of selected) {
    const i = index.get(id);
    if (i !== undefined) at.push(i);
  }
  return at.sort((a, b) => a - b).map((i) => markups[i]!);
}

export function paintSelection(ctx: Ctx, markups: readonly Markup[], selected: ReadonlySet<string>, zoom: number, pan: Point, theme: PaintTheme): void {
  if (selected.size === 0) return;
  ctx.save();
  ctx.setLineDash([]);
  for (const m of selectedInOrder(markups, selected)) {
    if (!m.geometry?.points?.length) continue;
    const all = toScreenPoints(m.geometry.points, zoom, pan);
    const box = boundingBox(m.type === "callout" && all.length >= 3 ? [all[1]!, all[2]!] : all);
    if (box.width < 1 && box.height < 1) {
      box.x -= 8;
      box.y -= 8;
      box.width += 16;
      box.height += 16;
    }
    const frame = { x: box.x - 4, y: box.y - 4, width: box.width + 8, height: box.height + 8 };
    ctx.strokeStyle = theme.accent;
    ctx.lineWidth = 1;
    ctx.strokeRect(frame.x, frame.y, frame.width, frame.height);
    ctx.fillStyle = theme.surface;
    for (const fx of [0, 0.5, 1]) {
      for (const fy of [0, 0.5, 1]) {
        if (fx === 0.5 && fy === 0.5) continue;
        const hx = frame.x + frame.width * fx - 3;
        const hy = frame.y + frame.height * fy - 3;
        ctx.fillRect(hx, hy, 6, 6);
        ctx.strokeRect(hx, hy, 6, 6);
      }
    }
  }
  ctx.restore();
}

