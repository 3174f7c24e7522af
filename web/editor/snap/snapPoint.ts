import type { Markup, Point } from "../../markups/markup";
import type { PageImage } from "../region/pageImage";
import { snapToContent, type ContentSnapKind } from "./contentSnap";
import { nearestVertex, vertexIndexOf } from "./markupVertices";

export type SnapKind = "markup" | ContentSnapKind;

export interface SnapResult {
  /** Screen. */
  point: Point;
  snapPoint: Point | null;
  snapKind: SnapKind | null;
}

export interface ContentSnapConfig {
  image: PageImage | null;
  scale: number;
  threshold: number;
  radiusScreenPx?: number;
}

export interface VertexSnapOptions {
  /** The current page's markups; keep the same array between store changes so its vertices stay cached. */
  annotations: readonly Markup[];
  pdfToScreen(point: Point): Point;
  screenToPdf(point: Point): Point;
  shift?: boolean;
  /** The previous point (screen), for the 45° constraint. */
  from?: Point | null;
  snap?: boolean;
  excludeId?: string;
}

export interface SnapOptions extends VertexSnapOptions {
  content?: ContentSnapConfig | null;
}

export const VERTEX_SNAP_RADIUS = 10;

export function constrain45(from: Point, to: Point): Point {
  const length = Math.hypot(to.x - from.x, to.y - from.y);
  const step = Math.PI / 4;
  const angle = Math.round(Math.atan2(to.y - from.y, to.x - from.x) / step) * step;
  return { x: from.x + Math.cos(angle) * length, y: from.y + Math.sin(angle) * length };
}

function unsnapped(screen: Point, options: VertexSnapOptions): SnapResult {
  const point = options.shift && options.from ? constrain45(options.from, screen) : screen;
  return { point, snapPoint: null, snapKind: null };
}

function vertexSnap(screen: Point, options: VertexSnapOptions): SnapResult | null {
  if (options.snap === false) return null;
  const vertex = nearestVertex(
    vertexIndexOf(options.annotations),
    screen,
    options.pdfToScreen,
    options.screenToPdf,
    VERTEX_SNAP_RADIUS,
    options.excludeId,
  );
  return vertex && { point: vertex, snapPoint: vertex, snapKind: "markup" };
}

/** Markup vertices, then the drawing's own lines, then the Shift 45° constraint. */
export function snapPoint(screen: Point, options: SnapOptions): SnapResult {
  const vertex = vertexSnap(screen, options);
  if (vertex) return vertex;
  const content = options.content;
  if (content?.image && content.scale > 0) {
    const page = options.screenToPdf(screen);
    // Pixel i holds the ink around i + 0.5 image units: the search and its answer are by pixel
    // index, so both are shifted by half a pixel (else every snap lands half a pixel up and left).
    const half = 0.5 / content.scale;
    const found = snapToContent(
      content.image,
      { x: (page.x - half) * content.scale, y: (page.y - half) * content.scale },
      { scale: content.scale, threshold: content.threshold, radiusScreenPx: content.radiusScreenPx },
    );
    if (found) {
      const at = options.pdfToScreen({ x: found.point.x + half, y: found.point.y + half });
      return { point: at, snapPoint: at, snapKind: found.kind };
    }
  }
  return unsnapped(screen, options);
}

export function snapToMarkupVertices(screen: Point, options: VertexSnapOptions): SnapResult {
  return vertexSnap(screen, options) ?? unsnapped(screen, options);
}
