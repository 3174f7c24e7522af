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
import { context2d, encodeSurface } from "./surface";

/** A raster image as a one-page document measured in pixels. */
export class ImageDocument implements DrawingDocument {
  readonly pageCount = 1;
  readonly size: PageSize;
  closed = false;

  private constructor(private readonly bitmap: ImageBitmap) {
    this.size = { width: bitmap.width, height: bitmap.height };
  }

  static async fromBytes(bytes: Uint8Array | ArrayBuffer, mimeType: string): Promise<ImageDocument> {
    if (typeof createImageBitmap !== "function") {
      throw new Error("ImageDocument: createImageBitmap is unavailable in this environment");
    }
    const copy = bytes instanceof ArrayBuffer ? bytes.slice(0) : bytes.slice();
    return new ImageDocument(await createImageBitmap(new Blob([copy], { type: mimeType })));
  }

  getPageSize(): PageSize {
    return { ...this.size };
  }

  getText(): string {
    return "";
  }

  async renderPage(_pageIndex: number, canvas: RenderTarget, options: RenderOptions = {}): Promise<void> {
    const scale = options.scale ?? defaultRenderScale();
    canvas.width = scaledSide(this.size.width, scale);
    canvas.height = scaledSide(this.size.height, scale);
    context2d(canvas, "Could not get 2D context from canvas").drawImage(this.bitmap, 0, 0, canvas.width, canvas.height);
  }

  async pageToBase64(_pageIndex: number, longestSide = DEFAULT_IMAGE_LONGEST_SIDE): Promise<string> {
    const scale = pageImageScale(this.size, longestSide);
    const width = scaledSide(this.size.width, scale);
    const height = scaledSide(this.size.height, scale);
    return encodeSurface({
      width,
      height,
      type: "image/jpeg",
      quality: 0.85,
      draw: (context) => context.drawImage(this.bitmap, 0, 0, width, height),
      noSurfaceMessage: "ImageDocument.pageToBase64: no canvas surface available",
    });
  }

  close(): void {
    if (this.closed) return;
    this.closed = true;
    this.bitmap.close();
  }
}
