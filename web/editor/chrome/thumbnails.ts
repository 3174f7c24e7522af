// Sheet-strip thumbnails: one page at a time, 100 px wide JPEGs, results of a previous
// document dropped, failed pages free to be asked again.
import type { DrawingDocument, PageSize } from "../../documents/drawingDocument";
import { encodeSurface } from "../../documents/surface";

export const THUMB_WIDTH = 100;
const FALLBACK_HEIGHT = 141;

/** Twice the thumbnail's width at most: an A0 page at a fixed scale 2 would be a 32-Mpx canvas. */
export function thumbnailScale(pageWidth: number): number {
  return pageWidth > 0 && Number.isFinite(pageWidth) ? Math.min(2, (2 * THUMB_WIDTH) / pageWidth) : 2;
}

export function thumbnailHeight(size: PageSize | null): number {
  if (!size || !(size.width > 0) || !(size.height > 0)) return FALLBACK_HEIGHT;
  return Math.round((THUMB_WIDTH * size.height) / size.width);
}

export function pageSizeOf(doc: DrawingDocument, page: number): PageSize | null {
  try {
    return doc.getPageSize(page);
  } catch {
    return null;
  }
}

export async function renderThumbnail(doc: DrawingDocument, page: number, scale = thumbnailScale(pageSizeOf(doc, page)?.width ?? 0)): Promise<string> {
  const source = typeof OffscreenCanvas !== "undefined" ? new OffscreenCanvas(1, 1) : document.createElement("canvas");
  await doc.renderPage(page, source, { scale });
  const height = thumbnailHeight(pageSizeOf(doc, page));
  return encodeSurface({
    width: THUMB_WIDTH,
    height,
    type: "image/jpeg",
    quality: 0.8,
    draw: (context) => context.drawImage(source, 0, 0, THUMB_WIDTH, height),
    noSurfaceMessage: "sheet strip: no canvas surface available",
  });
}

/** Renders requested pages one at a time; after dispose nothing more is reported. */
export class ThumbnailQueue {
  private readonly waiting: number[] = [];
  private readonly settled = new Set<number>();
  private running: number | null = null;
  private disposed = false;

  constructor(
    private readonly render: (page: number) => Promise<string>,
    private readonly onResult: (page: number, url: string) => void,
  ) {}

  request(page: number): void {
    if (this.disposed || this.settled.has(page) || this.running === page || this.waiting.includes(page)) return;
    this.waiting.push(page);
    void this.next();
  }

  dispose(): void {
    this.disposed = true;
    this.waiting.length = 0;
  }

  private async next(): Promise<void> {
    if (this.running !== null || this.disposed) return;
    const page = this.waiting.shift();
    if (page === undefined) return;
    this.running = page;
    try {
      const url = await this.render(page);
      if (!this.disposed) {
        this.settled.add(page);
        this.onResult(page, url);
      }
    } catch {
      // Left unsettled: the page is rendered again when it is next asked for.
    } finally {
      this.running = null;
      void this.next();
    }
  }
}
