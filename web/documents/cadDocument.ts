import type { IDxf, IEntity } from "dxf-parser";
import {
  DEFAULT_IMAGE_LONGEST_SIDE,
  defaultRenderScale,
  pageImageScale,
  scaledSide,
  type DrawingDocument,
  type PageSize,
  type RenderOptions,
  type RenderTarget,
} from "./drawingDocument";
import { context2d, encodeSurface, type Context2D } from "./surface";

export interface CadBounds {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

interface XY {
  x: number;
  y: number;
}

// Browsers refuse larger canvases (or draw nothing on them).
export const MAX_CANVAS_SIDE = 32_000;
export const MAX_CANVAS_PIXELS = 64_000_000;

type Loose = Record<string, unknown>;

function asPoint(value: unknown): XY | null {
  const p = value as Loose | null | undefined;
  return p && typeof p.x === "number" && typeof p.y === "number" ? { x: p.x, y: p.y } : null;
}

function vertices(entity: Loose): XY[] {
  return Array.isArray(entity.vertices) ? entity.vertices.map(asPoint).filter((p): p is XY => p !== null) : [];
}

function entityPoints(entity: Loose): XY[] {
  switch (entity.type) {
    case "LINE":
    case "LWPOLYLINE":
    case "POLYLINE":
      return vertices(entity);
    case "CIRCLE":
    case "ARC": {
      const center = asPoint(entity.center);
      if (!center || typeof entity.radius !== "number") return [];
      const r = entity.radius;
      return [{ x: center.x - r, y: center.y - r }, { x: center.x + r, y: center.y + r }];
    }
    default:
      return ["center", "position", "startPoint", "start", "end"].map((key) => asPoint(entity[key])).filter((p): p is XY => p !== null);
  }
}

function headerExtents(header: Loose | undefined): CadBounds | null {
  const min = asPoint(header?.$EXTMIN), max = asPoint(header?.$EXTMAX);
  if (!min || !max) return null;
  const finite = [min.x, min.y, max.x, max.y].every(Number.isFinite);
  return finite && max.x > min.x && max.y > min.y ? { minX: min.x, minY: min.y, maxX: max.x, maxY: max.y } : null;
}

export function cadBounds(dxf: Pick<IDxf, "header" | "entities">): CadBounds {
  const fromHeader = headerExtents(dxf.header as Loose | undefined);
  if (fromHeader) return fromHeader;
  let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
  for (const entity of dxf.entities ?? []) {
    for (const { x, y } of entityPoints(entity as unknown as Loose)) {
      if (!Number.isFinite(x) || !Number.isFinite(y)) continue;
      minX = Math.min(minX, x);
      minY = Math.min(minY, y);
      maxX = Math.max(maxX, x);
      maxY = Math.max(maxY, y);
    }
  }
  if (minX === Infinity) return { minX: 0, minY: 0, maxX: 100, maxY: 100 };
  const padX = Math.max(1, (maxX - minX) * 0.05), padY = Math.max(1, (maxY - minY) * 0.05);
  return { minX: minX - padX, minY: minY - padY, maxX: maxX + padX, maxY: maxY + padY };
}

/** The largest scale not above the asked one at which the canvas stays drawable. */
export function cappedScale(size: PageSize, scale: number): number {
  return Math.min(
    scale,
    MAX_CANVAS_SIDE / size.width,
    MAX_CANVAS_SIDE / size.height,
    Math.sqrt(MAX_CANVAS_PIXELS / (size.width * size.height)),
  );
}

/** A DXF drawing as a one-page document measured in drawing units, y axis up. */
export class CadDocument implements DrawingDocument {
  readonly pageCount = 1;
  closed = false;

  private constructor(
    readonly entities: IEntity[],
    readonly bounds: CadBounds,
  ) {}

  static async fromBytes(bytes: Uint8Array | ArrayBuffer): Promise<CadDocument> {
    const text = new TextDecoder().decode(bytes);
    const { default: DxfParser } = await import("dxf-parser");
    let dxf: IDxf | null;
    try {
      dxf = new DxfParser().parseSync(text);
    } catch (error) {
      throw new Error(`CadDocument: DXF parse failed — ${error instanceof Error ? error.message : String(error)}`);
    }
    if (!dxf) throw new Error("CadDocument: DXF parse returned null");
    return new CadDocument(dxf.entities ?? [], cadBounds(dxf));
  }

  getPageSize(): PageSize {
    return { width: Math.max(1, this.bounds.maxX - this.bounds.minX), height: Math.max(1, this.bounds.maxY - this.bounds.minY) };
  }

  getText(): string {
    return "";
  }

  private draw(context: Context2D, scale: number): void {
    const { minX, minY } = this.bounds;
    // The page's own height (at least one unit), so the lowest point sits on the page's bottom.
    const { height } = this.getPageSize();
    const map = (p: XY): XY => ({ x: (p.x - minX) * scale, y: (height - (p.y - minY)) * scale });
    context.fillStyle = "#ffffff";
    context.fillRect(0, 0, context.canvas.width, context.canvas.height);
    context.strokeStyle = "#000000";
    context.lineWidth = Math.max(0.5, scale * 0.25);
    context.lineJoin = "round";
    context.lineCap = "round";
    for (const entity of this.entities) strokeEntity(context, entity as unknown as Loose, map, scale);
  }

  async renderPage(_pageIndex: number, canvas: RenderTarget, options: RenderOptions = {}): Promise<void> {
    const size = this.getPageSize();
    const scale = cappedScale(size, options.scale ?? defaultRenderScale());
    canvas.width = scaledSide(size.width, scale);
    canvas.height = scaledSide(size.height, scale);
    this.draw(context2d(canvas, "CadDocument: could not get 2D context from canvas"), scale);
  }

  async pageToBase64(_pageIndex: number, longestSide = DEFAULT_IMAGE_LONGEST_SIDE): Promise<string> {
    const size = this.getPageSize();
    const scale = cappedScale(size, pageImageScale(size, longestSide));
    return encodeSurface({
      width: scaledSide(size.width, scale),
      height: scaledSide(size.height, scale),
      type: "image/png",
      draw: (context) => this.draw(context, scale),
      noSurfaceMessage: "CadDocument.pageToBase64: no canvas surface available",
    });
  }

  close(): void {
    this.closed = true;
  }
}

function strokeEntity(context: Context2D, entity: Loose, map: (p: XY) => XY, scale: number): void {
  switch (entity.type) {
    case "LINE": {
      const [a, b] = vertices(entity);
      if (!a || !b) return;
      context.beginPath();
      const from = map(a), to = map(b);
      context.moveTo(from.x, from.y);
      context.lineTo(to.x, to.y);
      break;
    }
    case "CIRCLE":
    case "ARC": {
      const center = asPoint(entity.center);
      const radius = entity.radius;
      if (!center || typeof radius !== "number" || !Number.isFinite(radius)) return;
      const c = map(center);
      context.beginPath();
      if (entity.type === "CIRCLE") {
        context.arc(c.x, c.y, radius * scale, 0, Math.PI * 2);
      } else {
        // The parser already gives radians; the y flip turns the angles' sign.
        context.arc(c.x, c.y, radius * scale, -Number(entity.startAngle), -Number(entity.endAngle), true);
      }
      break;
    }
    case "LWPOLYLINE":
    case "POLYLINE": {
      const points = vertices(entity).map(map);
      if (points.length < 2) return;
      context.beginPath();
      context.moveTo(points[0]!.x, points[0]!.y);
      for (const p of points.slice(1)) context.lineTo(p.x, p.y);
      if (entity.shape) context.closePath();
      break;
    }
    default:
      return;
  }
  context.stroke();
}
