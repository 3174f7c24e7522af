import type { Point, Size, Viewport } from "./viewport";

/** Screen pixels to PDF points (bottom-left origin) through a viewport. */
export class CoordinateSystem {
  static readonly POINTS_PER_INCH = 72;
  static readonly MM_PER_INCH = 25.4;

  constructor(
    private readonly viewport: Viewport,
    private readonly pageSizes: Map<number, Size> = new Map(),
  ) {}

  pixelToPdfPoint(point: Point, pageIndex: number): Point {
    const { zoom, panX, panY } = this.viewport.getState();
    const x = (point.x - panX) / zoom;
    const y = (point.y - panY) / zoom;
    const size = this.pageSizes.get(pageIndex);
    return { x, y: size ? size.height - y : y };
  }

  pdfPointToPixel(point: Point, pageIndex: number): Point {
    const { zoom, panX, panY } = this.viewport.getState();
    const size = this.pageSizes.get(pageIndex);
    const y = size ? size.height - point.y : point.y;
    return { x: point.x * zoom + panX, y: y * zoom + panY };
  }

  pdfPointToMm(value: number): number {
    return (value * CoordinateSystem.MM_PER_INCH) / CoordinateSystem.POINTS_PER_INCH;
  }

  mmToPdfPoint(value: number): number {
    return (value * CoordinateSystem.POINTS_PER_INCH) / CoordinateSystem.MM_PER_INCH;
  }
}
