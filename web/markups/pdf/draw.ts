import { rgb, type Color, type PDFFont } from "pdf-lib";
import type { Rgba } from "../color";
import { parseCssColor } from "../color";
import { arrowHeadPoints, boundingBox, cloudPath, openPath, polygonPath, type Box } from "../geometry";
import { isSymbolStamp, type Markup, type Point } from "../markup";
import { resolveMarkupPaint, type MarkupPaint } from "../paint";
import { symbolStrokes } from "../svgSymbol";
import { drawableLines } from "../../documents/drawableText";
import { fontForLabel, wrapLines, type LabelFonts } from "./labelText";
import type { PageFrame } from "./pageFrame";

const LABEL_INK: Rgba = { r: 0.1, g: 0.1, b: 0.1, a: 1 };
const HIGHLIGHT_FALLBACK: Rgba = { r: 0.96, g: 0.62, b: 0.04, a: 0.3 };
const SYMBOL_DASH = [3, 2];
const HEAD_SIZE = 10;
const LINE_HEIGHT = 1.2;

const color = (c: Rgba): Color => rgb(c.r, c.g, c.b);
const positive = (v: unknown, fallback: number): number =>
  typeof v === "number" && Number.isFinite(v) && v > 0 ? v : fallback;

/** A usable dash pattern, or none: PDF refuses negative lengths and an all-zero pattern. */
function dashOf(markup: Markup): number[] | undefined {
  const d = markup.style?.dashPattern;
  if (!Array.isArray(d) || d.length === 0) return undefined;
  if (!d.every((v) => typeof v === "number" && Number.isFinite(v) && v >= 0) || !d.some((v) => v > 0)) return undefined;
  return d;
}

const strokeWidthOf = (paint: MarkupPaint): number => Math.max(0, paint.strokeWidth);

interface ShapePaint {
  stroke?: Rgba | null;
  width?: number;
  fill?: Rgba | null;
  dash?: number[] | undefined;
}

/** The writer's fill and border options; a missing stroke means no border at all. */
function shapeOptions(opts: ShapePaint) {
  const stroke = opts.stroke ?? null;
  return {
    color: opts.fill ? color(opts.fill) : undefined,
    opacity: opts.fill?.a,
    borderColor: stroke ? color(stroke) : undefined,
    borderWidth: stroke ? (opts.width ?? 1) : 0,
    borderOpacity: stroke?.a,
    borderDashArray: opts.dash,
  };
}

/** SVG path data in page units is placed with its origin at the page's top-left corner. */
function drawPath(frame: PageFrame, path: string, opts: ShapePaint): void {
  if (path) frame.page.drawSvgPath(path, { x: 0, y: frame.height, ...shapeOptions(opts) });
}

function drawSegment(frame: PageFrame, a: Point, b: Point, stroke: Rgba, width: number, dash?: number[]): void {
  frame.page.drawLine({
    start: { x: a.x, y: frame.height - a.y },
    end: { x: b.x, y: frame.height - b.y },
    thickness: width,
    color: color(stroke),
    opacity: stroke.a,
    dashArray: dash,
  });
}

function drawSegments(frame: PageFrame, points: readonly Point[], paint: MarkupPaint, dash?: number[]): void {
  for (let i = 1; i < points.length; i++) drawSegment(frame, points[i - 1]!, points[i]!, paint.stroke, strokeWidthOf(paint), dash);
}

function drawHead(frame: PageFrame, from: Point, tip: Point, fill: Rgba): void {
  drawPath(frame, polygonPath(arrowHeadPoints(from, tip, HEAD_SIZE)), { fill });
}

export function drawRect(frame: PageFrame, box: Box, opts: ShapePaint): void {
  frame.page.drawRectangle({ x: box.x, y: frame.height - box.y - box.h, width: box.w, height: box.h, ...shapeOptions(opts) });
}

/** Closed polygons are filled and stroked; line geometry stays an open stroked path. */
export function drawPolygon(frame: PageFrame, markup: Markup, paint: MarkupPaint): void {
  const points = markup.geometry.points;
  const dash = dashOf(markup);
  if (markup.geometry.type === "line") {
    drawPath(frame, openPath(points), { stroke: paint.stroke, width: strokeWidthOf(paint), dash });
    return;
  }
  drawPath(frame, polygonPath(points), { stroke: paint.stroke, width: strokeWidthOf(paint), fill: paint.fill, dash });
}

export function drawKsSymbol(frame: PageFrame, markup: Markup, paint: MarkupPaint): void {
  const points = markup.geometry.points;
  const solid = { ...paint.stroke, a: 1 };
  for (const s of symbolStrokes(String(markup.payload?.svgBody ?? ""), points)) {
    drawSegment(frame, s.from, s.to, solid, Math.max(0.5, s.width), s.dash);
  }
  drawRect(frame, boundingBox(points), { stroke: paint.stroke, width: strokeWidthOf(paint), dash: dashOf(markup) ?? SYMBOL_DASH });
}

/** Draws the label's lines from a first baseline at (x, y) in page units; returns nothing when no font can draw it. */
function drawTextLines(frame: PageFrame, lines: readonly string[], at: Point, size: number, font: PDFFont, ink: Rgba): void {
  lines.forEach((line, i) => {
    if (!line) return;
    frame.page.drawText(line, {
      x: at.x,
      y: frame.height - (at.y + i * LINE_HEIGHT * size),
      size,
      font,
      color: color(ink),
      opacity: ink.a,
    });
  });
}

/** The label with its baseline 4 right of and 6 above the point. */
export function drawLabel(
  frame: PageFrame,
  markup: Markup,
  point: Point,
  size: number,
  fonts: LabelFonts,
  ink: Rgba = LABEL_INK,
): void {
  const text = typeof markup.label === "string" ? markup.label : "";
  if (!text) return;
  const font = fontForLabel(text, markup.style?.fontFamily, fonts);
  if (!font) return;
  drawTextLines(frame, drawableLines(text, font), { x: point.x + 4, y: point.y - 6 }, size, font, ink);
}

function drawCallout(frame: PageFrame, markup: Markup, paint: MarkupPaint, fonts: LabelFonts): void {
  const [tip, a, b] = markup.geometry.points as [Point, Point, Point];
  const box = boundingBox([a, b]);
  const start = { x: tip.x < box.x ? box.x : box.x + box.w, y: box.y + box.h / 2 };
  drawSegment(frame, start, tip, paint.stroke, strokeWidthOf(paint));
  drawHead(frame, start, tip, paint.stroke);
  drawRect(frame, box, { stroke: paint.stroke, width: strokeWidthOf(paint) });
  const text = typeof markup.label === "string" ? markup.label : "";
  const font = text ? fontForLabel(text, markup.style?.fontFamily, fonts) : null;
  if (!font) return;
  const size = positive(markup.style?.fontSize, 12);
  const lines = wrapLines(drawableLines(text, font), font, size, box.w - 8);
  drawTextLines(frame, lines, { x: box.x + 4, y: box.y + size + 2 }, size, font, LABEL_INK);
}

function has(markup: Markup, n: number): boolean {
  return markup.geometry.points.length >= n;
}

// The kinds that draw their label, and the points each needs before anything is drawn.
const LABEL_MIN_POINTS: Readonly<Record<string, number>> = { text: 1, line: 1, dimension: 1, callout: 3 };

/** Whether `drawAnnotations` draws this markup's label; only such labels need a font embedded. */
export function drawsLabel(markup: Markup): boolean {
  const min = LABEL_MIN_POINTS[markup.type];
  return min !== undefined && typeof markup.label === "string" && markup.label !== "" && has(markup, min);
}

/** Draws one page's markups in the given order, so later ones cover earlier ones. */
export function drawAnnotations(frame: PageFrame, markups: readonly Markup[], fonts: LabelFonts): void {
  for (const markup of markups) {
    const paint = resolveMarkupPaint(markup);
    const points = markup.geometry.points;
    const dash = dashOf(markup);
    switch (markup.type) {
      case "rect":
      case "ai-suggestion":
      case "measurement":
        if (!has(markup, 2)) break;
        if (isSymbolStamp(markup) && typeof markup.payload?.svgBody === "string") drawKsSymbol(frame, markup, paint);
        else if (markup.geometry.type === "rect")
          drawRect(frame, boundingBox(points), { stroke: paint.stroke, width: strokeWidthOf(paint), fill: paint.fill, dash });
        else drawPolygon(frame, markup, paint);
        break;
      case "line":
      case "dimension":
        if (!has(markup, LABEL_MIN_POINTS.line!)) break;
        drawSegments(frame, points, paint, dash);
        drawLabel(frame, markup, points[0]!, positive(markup.style?.fontSize, 10), fonts);
        break;
      case "text": {
        if (!has(markup, LABEL_MIN_POINTS.text!)) break;
        const ink = parseCssColor(markup.style?.fontColor) ?? LABEL_INK;
        drawLabel(frame, markup, points[0]!, positive(markup.style?.fontSize, 12), fonts, ink);
        break;
      }
      case "cloud":
        if (!has(markup, 3)) break;
        if (markup.style?.fillColor && paint.fill) drawPath(frame, polygonPath(points), { fill: paint.fill });
        drawPath(frame, cloudPath(points, 8), { stroke: paint.stroke, width: strokeWidthOf(paint) });
        break;
      case "arrow":
        if (!has(markup, 2)) break;
        drawSegment(frame, points[0]!, points[points.length - 1]!, paint.stroke, strokeWidthOf(paint));
        drawHead(frame, points[0]!, points[points.length - 1]!, paint.stroke);
        break;
      case "highlight":
        if (!has(markup, 2)) break;
        drawRect(frame, boundingBox(points), { fill: paint.fill ?? HIGHLIGHT_FALLBACK });
        break;
      case "oval": {
        if (!has(markup, 2)) break;
        const box = boundingBox(points);
        frame.page.drawEllipse({
          x: box.x + box.w / 2,
          y: frame.height - (box.y + box.h / 2),
          xScale: box.w / 2,
          yScale: box.h / 2,
          ...shapeOptions({ stroke: paint.stroke, width: strokeWidthOf(paint), fill: paint.fill }),
        });
        break;
      }
      case "polyline":
        if (!has(markup, 2)) break;
        drawSegments(frame, points, paint, dash);
        break;
      case "callout":
        if (has(markup, LABEL_MIN_POINTS.callout!)) drawCallout(frame, markup, paint, fonts);
        break;
      default:
        // Material pins, 3D pins and the like are stored, not drawn.
        break;
    }
  }
}
