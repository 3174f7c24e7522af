// Smaller copies of the page raster (a quarter of its width, an eighth, …), so a zoomed-out
// frame resamples a copy at most twice its screen size: fewer pixels read per frame, and
// thin lines of the drawing averaged in instead of skipped. The half-width copy is only a
// step on the way (it would cost a quarter of the raster's memory to keep).
type Source = CanvasImageSource & { width: number; height: number };

const SMALLEST_SIDE = 512;

export class PageLevels {
  private readonly levels: { image: ImageBitmap; scale: number }[] = [];

  /** `scale`: image pixels per page unit of `image`. */
  constructor(
    readonly image: Source,
    readonly scale: number,
  ) {
    if (typeof OffscreenCanvas === "undefined") return;
    let source: Source = image;
    let { width, height } = image;
    let levelScale = scale;
    let step: ImageBitmap | null = null;
    while (Math.max(width, height) >= 2 * SMALLEST_SIDE) {
      width = Math.ceil(width / 2);
      height = Math.ceil(height / 2);
      levelScale /= 2;
      const canvas = new OffscreenCanvas(width, height);
      const ctx = canvas.getContext("2d");
      if (!ctx) break;
      // Halving with bilinear sampling averages each 2 × 2 block.
      ctx.drawImage(source, 0, 0, width, height);
      const bitmap = canvas.transferToImageBitmap();
      if (levelScale > scale / 4) step = bitmap;
      else {
        step?.close();
        step = null;
        this.levels.push({ image: bitmap, scale: levelScale });
      }
      source = bitmap;
    }
    step?.close();
  }

  /** The smallest copy with at least `pixelsPerUnit` image pixels per page unit. */
  imageFor(pixelsPerUnit: number): CanvasImageSource {
    let best: CanvasImageSource = this.image;
    for (const level of this.levels) {
      if (level.scale < pixelsPerUnit) break;
      best = level.image;
    }
    return best;
  }

  close(): void {
    for (const level of this.levels) level.image.close();
    this.levels.length = 0;
  }
}
