export interface PageSize {
  width: number;
  height: number;
}

export type RenderTarget = HTMLCanvasElement | OffscreenCanvas;

export interface RenderOptions {
  /** Output pixels per page unit; defaults to twice the device pixel ratio. */
  scale?: number;
}

/** One opened drawing source (PDF, image or DXF) behind one contract. Page indices are zero-based. */
export interface DrawingDocument {
  readonly pageCount: number;
  readonly closed: boolean;
  getPageSize(pageIndex: number): PageSize;
  getText(pageIndex: number): string;
  renderPage(pageIndex: number, canvas: RenderTarget, options?: RenderOptions): Promise<void>;
  pageToBase64(pageIndex: number, longestSide?: number): Promise<string>;
  /** A part of the page (fractions 0..1) as a JPEG at the dpi, where the source can render one. */
  regionToBase64?(pageIndex: number, region: PageRegion, dpi: number): Promise<string>;
  close(): void;
}

/** A part of a page in fractions 0..1 of its width and height. */
export interface PageRegion {
  x: number;
  y: number;
  width: number;
  height: number;
}

export const DEFAULT_IMAGE_LONGEST_SIDE = 1600;

export function defaultRenderScale(): number {
  const ratio = typeof devicePixelRatio === "number" && devicePixelRatio > 0 ? devicePixelRatio : 1;
  return ratio * 2;
}

/** The page-image scale: the longest side within the limit, never above twice the natural size. */
export function pageImageScale(size: PageSize, longestSide: number): number {
  return Math.min(longestSide / size.width, longestSide / size.height, 2);
}

export function scaledSide(units: number, scale: number): number {
  return Math.max(1, Math.round(units * scale));
}
