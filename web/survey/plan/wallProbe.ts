// Which way a wall line runs under a tap, so the new balloon can point away from it.
import type { NormPoint } from "../model";

export type WallAxis = "horizontal" | "vertical" | "unknown";
export interface WallDirection {
  axis: WallAxis;
  away: NormPoint;
}

export const PROBE_WINDOW_PX = 81;
const MIN_GRADIENT = 1.5;
const MAX_WEAK_RATIO = 0.85;
const INK_LUMINANCE = 128;

const UNKNOWN: WallDirection = { axis: "unknown", away: { x: 0, y: 0 } };

/** An RGBA window of `size` x `size` pixels, row by row. */
export function wallDirectionOfPixels(rgba: ArrayLike<number>, size: number): WallDirection {
  const lum = new Float64Array(size * size);
  for (let i = 0; i < lum.length; i++) lum[i] = 0.299 * rgba[i * 4]! + 0.587 * rgba[i * 4 + 1]! + 0.114 * rgba[i * 4 + 2]!;
  let gh = 0;
  let gv = 0;
  for (let y = 0; y < size; y++) for (let x = 1; x < size; x++) gh += Math.abs(lum[y * size + x]! - lum[y * size + x - 1]!);
  for (let y = 1; y < size; y++) for (let x = 0; x < size; x++) gv += Math.abs(lum[y * size + x]! - lum[(y - 1) * size + x]!);
  const pairs = size * (size - 1);
  gh /= pairs;
  gv /= pairs;
  const strong = Math.max(gh, gv);
  if (!(strong >= MIN_GRADIENT) || Math.min(gh, gv) / strong > MAX_WEAK_RATIO) return UNKNOWN;
  const horizontal = gv > gh;
  const third = Math.max(1, Math.floor(size / 3));
  // Across a horizontal line the bands are rows; across a vertical one, columns.
  const inkIn = (from: number, to: number) => {
    let ink = 0;
    for (let a = from; a < to; a++)
      for (let b = 0; b < size; b++) if (lum[horizontal ? a * size + b : b * size + a]! < INK_LUMINANCE) ink++;
    return ink;
  };
  const towardsFirst = inkIn(0, third) <= inkIn(size - third, size);
  if (horizontal) return { axis: "horizontal", away: { x: 0, y: towardsFirst ? -1 : 1 } };
  return { axis: "vertical", away: { x: towardsFirst ? -1 : 1, y: 0 } };
}

/** The wall direction under (x, y) in canvas pixels; "unknown" whenever it cannot be read. */
export function probeWallDirection(canvas: HTMLCanvasElement | OffscreenCanvas, x: number, y: number): WallDirection {
  const size = PROBE_WINDOW_PX;
  try {
    if (canvas.width < size || canvas.height < size) return UNKNOWN;
    const ctx = canvas.getContext("2d", { willReadFrequently: true }) as CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null;
    if (!ctx) return UNKNOWN;
    const half = Math.floor(size / 2);
    const left = Math.min(Math.max(0, Math.round(x) - half), canvas.width - size);
    const top = Math.min(Math.max(0, Math.round(y) - half), canvas.height - size);
    return wallDirectionOfPixels(ctx.getImageData(left, top, size, size).data, size);
  } catch {
    return UNKNOWN;
  }
}
