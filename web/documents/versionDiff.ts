import { classifyPixelCode, diffRasters, isInkAt, luminanceOf, type RawRegionOptions } from "./exact/engineWasm";

export interface Raster {
  data: Uint8Array | Uint8ClampedArray;
  width: number;
  height: number;
}

export type PixelClass = "unchanged" | "removed" | "added" | "background";
const PIXEL_CLASSES: readonly PixelClass[] = ["unchanged", "removed", "added", "background"];

export interface PixelCounts {
  unchanged: number;
  removed: number;
  added: number;
  background: number;
}

export interface Rgba {
  r: number;
  g: number;
  b: number;
  a: number;
}

export const DIFF_COLORS: Readonly<Record<PixelClass, Readonly<Rgba>>> = {
  removed: { r: 220, g: 38, b: 38, a: 255 },
  added: { r: 37, g: 99, b: 235, a: 255 },
  unchanged: { r: 110, g: 110, b: 110, a: 90 },
  background: { r: 0, g: 0, b: 0, a: 0 },
};

export const DEFAULT_INK_THRESHOLD = 160;

export interface RegionOptions {
  cellSize?: number;
  minPixels?: number;
  maxRegions?: number;
}

export type RegionKind = "added" | "removed" | "mixed";
const REGION_KINDS: readonly RegionKind[] = ["added", "removed", "mixed"];

export interface DiffRegion {
  bbox: { x: number; y: number; w: number; h: number };
  kind: RegionKind;
  addedPixels: number;
  removedPixels: number;
  inkPixels: number;
}

export interface VersionDiffOptions {
  inkThreshold?: number;
  removed?: Partial<Rgba>;
  added?: Partial<Rgba>;
  unchanged?: Partial<Rgba>;
  background?: Partial<Rgba>;
  regions?: RegionOptions | boolean;
}

export interface VersionDiffResult {
  data: Uint8ClampedArray;
  width: number;
  height: number;
  counts: PixelCounts;
  changeRatio: number;
  regions?: DiffRegion[];
}

export function luminance(r: number, g: number, b: number): number {
  return luminanceOf(r, g, b);
}

export function isInk(bytes: ArrayLike<number>, offset: number, threshold = DEFAULT_INK_THRESHOLD): boolean {
  return isInkAt(bytes, offset, threshold);
}

export function classifyPixel(inkBefore: boolean, inkAfter: boolean): PixelClass {
  return PIXEL_CLASSES[classifyPixelCode(inkBefore, inkAfter)]!;
}

function channel(value: number | undefined, fallback: number): number {
  return value === undefined ? fallback : Math.min(255, Math.max(0, Math.round(value)));
}

function paletteBytes(options: VersionDiffOptions): Uint8Array {
  const bytes = new Uint8Array(16);
  PIXEL_CLASSES.forEach((cls, i) => {
    const base = DIFF_COLORS[cls], given = options[cls] ?? {};
    bytes.set([channel(given.r, base.r), channel(given.g, base.g), channel(given.b, base.b), channel(given.a, base.a)], i * 4);
  });
  return bytes;
}

function regionOptions(regions: VersionDiffOptions["regions"]): RawRegionOptions | null {
  if (!regions) return null;
  const given = typeof regions === "object" ? regions : {};
  return {
    cellSize: Math.max(1, Math.floor(given.cellSize ?? 8)),
    minPixels: given.minPixels ?? 24,
    maxRegions: Math.max(1, Math.floor(given.maxRegions ?? 200)),
  };
}

export function computeVersionDiff(before: Raster, after: Raster, options: VersionDiffOptions = {}): VersionDiffResult {
  if (before.width !== after.width || before.height !== after.height) {
    throw new Error(
      `versionDiff: dimension mismatch ${before.width}x${before.height} vs ${after.width}x${after.height}`,
    );
  }
  const wanted = regionOptions(options.regions);
  const raw = diffRasters(
    before.data, after.data, before.width, before.height,
    options.inkThreshold ?? DEFAULT_INK_THRESHOLD, paletteBytes(options), wanted,
  );
  const [unchanged, removed, added, background] = raw.counts;
  const result: VersionDiffResult = {
    data: raw.overlay,
    width: before.width,
    height: before.height,
    counts: { unchanged, removed, added, background },
    changeRatio: raw.changeRatio,
  };
  if (wanted) {
    result.regions = raw.regions.map((r) => ({
      bbox: { x: r.x, y: r.y, w: r.w, h: r.h },
      kind: REGION_KINDS[r.kind]!,
      addedPixels: r.added,
      removedPixels: r.removed,
      inkPixels: r.added + r.removed,
    }));
  }
  return result;
}

export function diffRegions(
  before: Raster,
  after: Raster,
  options: RegionOptions & { inkThreshold?: number } = {},
): DiffRegion[] {
  const { inkThreshold, ...regions } = options;
  return computeVersionDiff(before, after, { inkThreshold, regions }).regions ?? [];
}

export function diffToImageData(result: VersionDiffResult): ImageData | null {
  if (typeof ImageData === "undefined") return null;
  return new ImageData(new Uint8ClampedArray(result.data), result.width, result.height);
}
