// Markers, pills and labels keep one screen size at every zoom, so each is drawn once
// into a small bitmap (at the device ratio) and copied on later frames: their shadows and
// text are the costly part of a frame. Copies land on whole device pixels, one to one, so
// the copy is a plain blit rather than a filtered resample.
import type { Point } from "../../markups/markup";

type Ctx = CanvasRenderingContext2D;

interface Sprite {
  image: ImageBitmap | OffscreenCanvas;
  left: number;
  top: number;
  /** Device pixels. */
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

/**
 * "always" keeps a bitmap from the first use; "again" only for a key asked for in an earlier
 * paint too, for sprites whose key changes with the zoom (a callout's text wraps to its box).
 */
export type SpriteReuse = "always" | "again";

export class SpriteCache {
  private readonly entries = new Map<string, Sprite>();
  private readonly seen = new Set<string>();
  private ratio = 1;

  /** Sprites are drawn for one device ratio; another ratio starts over. */
  useRatio(ratio: number): void {
    if (ratio === this.ratio) return;
    this.ratio = ratio;
    this.clear();
  }

  clear(): void {
    for (const sprite of this.entries.values()) if ("close" in sprite.image) sprite.image.close();
    this.entries.clear();
    this.seen.clear();
  }

  /**
   * Draws `draw` (which paints around `origin`) at `at`, from the cached bitmap under `key`.
   * `box` (relative to the origin) is asked only when the bitmap is made. The target's
   * transform is taken to be the device ratio with a whole-pixel offset. False when it drew
   * straight onto ctx instead (a key met for the first time under "again").
   */
  stamp(ctx: Ctx, key: string, at: Point, box: (ctx: Ctx) => SpriteBox, draw: (ctx: Ctx, origin: Point) => void, reuse: SpriteReuse = "always"): boolean {
    const ratio = this.ratio;
    let sprite = this.entries.get(key);
    if (!sprite && reuse === "again" && !this.seen.has(key)) {
      if (this.seen.size >= MAX_SPRITES) this.seen.clear();
      this.seen.add(key);
      draw(ctx, at);
      return false;
    }
    if (!sprite) {
      const b = box(ctx);
      const canvas = new OffscreenCanvas(Math.max(1, Math.ceil(b.width * ratio)), Math.max(1, Math.ceil(b.height * ratio)));
      const sctx = canvas.getContext("2d") as unknown as Ctx;
      sctx.setTransform(ratio, 0, 0, ratio, -b.left * ratio, -b.top * ratio);
      draw(sctx, { x: 0, y: 0 });
      if (this.entries.size >= MAX_SPRITES) this.clear();
      const image = "transferToImageBitmap" in canvas ? canvas.transferToImageBitmap() : canvas;
      sprite = { image, left: b.left, top: b.top, width: image.width, height: image.height };
      this.entries.set(key, sprite);
    }
    const x = Math.round((at.x + sprite.left) * ratio) / ratio;
    const y = Math.round((at.y + sprite.top) * ratio) / ratio;
    ctx.drawImage(sprite.image, x, y, sprite.width / ratio, sprite.height / ratio);
    return true;
  }
}

/**
 * Through the cache when there is one (and the platform can make bitmaps), else straight
 * onto ctx; true when it drew on ctx itself (and so changed its state).
 */
export function stampOrDraw(
  ctx: Ctx,
  sprites: SpriteCache | undefined,
  key: string,
  at: Point,
  box: (ctx: Ctx) => SpriteBox,
  draw: (ctx: Ctx, origin: Point) => void,
  reuse: SpriteReuse = "always",
): boolean {
  if (sprites && typeof OffscreenCanvas !== "undefined") return !sprites.stamp(ctx, key, at, box, draw, reuse);
  draw(ctx, at);
  return true;
}
