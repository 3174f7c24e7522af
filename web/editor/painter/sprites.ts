// Markers, pills and labels keep one screen size at every zoom, so each is drawn once
// into a small bitmap (at the device ratio) and copied on later frames: their shadows and
// text are the costly part of a frame.
import type { Point } from "../../markups/markup";

type Ctx = CanvasRenderingContext2D;

interface Sprite {
  image: OffscreenCanvas;
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface SpriteBox {
  left: number;
  top: number;
  width: number;
  height: number;
}

const MAX_SPRITES = 4000;

export class SpriteCache {
  private readonly entries = new Map<string, Sprite>();
  private ratio = 1;

  /** Sprites are drawn for one device ratio; another ratio starts over. */
  useRatio(ratio: number): void {
    if (ratio === this.ratio) return;
    this.ratio = ratio;
    this.entries.clear();
  }

  clear(): void {
    this.entries.clear();
  }

  /**
   * Draws `draw` (which paints around `origin`) at `at`, from the cached bitmap under `key`.
   * `box` (relative to the origin) is asked only when the bitmap is made.
   */
  stamp(ctx: Ctx, key: string, at: Point, box: (ctx: Ctx) => SpriteBox, draw: (ctx: Ctx, origin: Point) => void): void {
    let sprite = this.entries.get(key);
    if (!sprite) {
      const b = box(ctx);
      const ratio = this.ratio;
      const image = new OffscreenCanvas(Math.max(1, Math.ceil(b.width * ratio)), Math.max(1, Math.ceil(b.height * ratio)));
      const sctx = image.getContext("2d") as unknown as Ctx;
      sctx.setTransform(ratio, 0, 0, ratio, -b.left * ratio, -b.top * ratio);
      draw(sctx, { x: 0, y: 0 });
      if (this.entries.size >= MAX_SPRITES) this.entries.clear();
      sprite = { image, ...b };
      this.entries.set(key, sprite);
    }
    ctx.drawImage(sprite.image, at.x + sprite.left, at.y + sprite.top, sprite.width, sprite.height);
  }
}

/** Through the cache when there is one (and the platform can make bitmaps), else straight onto ctx. */
export function stampOrDraw(
  ctx: Ctx,
  sprites: SpriteCache | undefined,
  key: string,
  at: Point,
  box: (ctx: Ctx) => SpriteBox,
  draw: (ctx: Ctx, origin: Point) => void,
): void {
  if (sprites && typeof OffscreenCanvas !== "undefined") sprites.stamp(ctx, key, at, box, draw);
  else draw(ctx, at);
}
