/**
 * The current page's pixels as the fill and the content snap read them: one byte per
 * pixel, 0 where alpha < 8, otherwise ceil(luminance) clamped to 1..255. For an integer
 * threshold T, a pixel is ink when 0 < v ≤ T and passable when v > T.
 */
export interface PageImage {
  readonly width: number;
  readonly height: number;
  /** A view of the bytes, row by row; take it again after any call that may allocate. */
  readonly pixels: Uint8Array;
}

/** Thresholds as the fill tool and the content snap use them. */
export function clampThreshold(threshold: number | undefined, fallback = 128): number {
  const value = Number.isFinite(threshold) ? Math.round(threshold as number) : fallback;
  return Math.min(254, Math.max(1, value));
}
