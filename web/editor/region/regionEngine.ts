// The region engine's WebAssembly build: the page image (one byte per pixel), the
// scanline fill, the contour trace and the simplifiers. One instance per editor, so its
// memory (WebAssembly memory never shrinks) goes when the editor drops it.
import type { Point } from "../../markups/markup";
import { clampThreshold, type PageImage } from "./pageImage";

interface RegionExports {
  memory: WebAssembly.Memory;
  _initialize(): void;
  nv_alloc(size: number): number;
  nv_free(pointer: number): void;
  nv_region_image_create(width: number, height: number): number;
  nv_region_image_pixels(): number;
  nv_region_image_write_band(rgba: number, length: number, y0: number, rows: number): number;
  nv_region_fill(seedX: number, seedY: number, threshold: number, maxPixels: number, escapeOnBorder: number): number;
  nv_region_fill_mask(out: number): void;
  nv_region_detect(
    seedX: number, seedY: number, threshold: number, maxPixels: number, escapeOnBorder: number, epsilon: number,
  ): number;
  nv_region_trace(mask: number, width: number, height: number, minX: number, minY: number, maxX: number, maxY: number): number;
  nv_region_simplify(points: number, count: number, epsilon: number, closed: number): number;
}

export interface PixelBox {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

export interface FillOptions {
  threshold?: number;
  maxPixels?: number;
  escapeOnBorder?: boolean;
}

export interface RegionOptions extends FillOptions {
  simplifyEpsilon?: number;
}

export interface FillResult {
  /** One byte per image pixel, 1 = filled. */
  mask: Uint8Array;
  width: number;
  height: number;
  bbox: PixelBox;
  filledPixels: number;
  escaped: boolean;
  seedOnWall: boolean;
}

export interface RegionResult {
  /** Image pixel points, or null when no closed region was found. */
  pixelPolygon: Point[] | null;
  bbox: PixelBox;
  filledPixels: number;
  escaped: boolean;
  seedOnWall: boolean;
}

export const DEFAULT_MAX_FILL_PIXELS = 4_000_000;
/** A band of about this many pixels converts well within a frame. */
export const BAND_PIXELS = 1 << 20;
/** The largest page image the canvas keeps. */
export const MAX_PAGE_IMAGE_PIXELS = 64 * 1024 * 1024;

/** The fill cap scales with the page's area, so a room's limit does not shrink on a sharper screen. */
export function fillPixelCap(renderScale: number): number {
  const scaled = DEFAULT_MAX_FILL_PIXELS * (renderScale / 2) ** 2;
  return Math.max(DEFAULT_MAX_FILL_PIXELS, Number.isFinite(scaled) ? Math.round(scaled) : DEFAULT_MAX_FILL_PIXELS);
}

const WASM_FROM_HERE = "../../../build/wasm/norvane-region.wasm";
const wasmUrl = new URL("../../../build/wasm/norvane-region.wasm", import.meta.url);

let compiled: Promise<WebAssembly.Module> | null = null;

function isNode(): boolean {
  return typeof process !== "undefined" && typeof process.versions?.node === "string";
}

async function compile(): Promise<WebAssembly.Module> {
  if (isNode()) {
    const fs = process.getBuiltinModule("node:fs") as typeof import("node:fs");
    const path = process.getBuiltinModule("node:path") as typeof import("node:path");
    const url = process.getBuiltinModule("node:url") as typeof import("node:url");
    const file = path.resolve(path.dirname(url.fileURLToPath(import.meta.url)), WASM_FROM_HERE);
    return WebAssembly.compile(fs.readFileSync(file));
  }
  const response = await fetch(wasmUrl);
  if (!response.ok) throw new Error(`region engine: could not load ${wasmUrl.href} (${response.status})`);
  return WebAssembly.compile(await response.arrayBuffer());
}

/** The compiled module is shared; each engine is its own instance with its own memory. */
function compiledModule(): Promise<WebAssembly.Module> {
  compiled ??= compile().catch((error: unknown) => {
    compiled = null;
    throw error;
  });
  return compiled;
}

export class RegionEngine {
  private image: PageImageBuffer | null = null;

  private constructor(private readonly exports: RegionExports) {}

  static async create(): Promise<RegionEngine> {
    const imports = {
      env: { emscripten_notify_memory_growth: () => {} },
      wasi_snapshot_preview1: {
        proc_exit: (code: number) => {
          throw new Error(`region engine: aborted with status ${code}`);
        },
      },
    };
    const instance = await WebAssembly.instantiate(await compiledModule(), imports);
    const exports = instance.exports as unknown as RegionExports;
    exports._initialize();
    return new RegionEngine(exports);
  }

  /** The page image for a new render; the previous one of this engine stops being valid. */
  createPageImage(width: number, height: number): PageImageBuffer {
    if (!(Number.isInteger(width) && Number.isInteger(height) && width > 0 && height > 0)) {
      throw new Error(`region engine: bad page image size ${width} × ${height}`);
    }
    if (width * height > MAX_PAGE_IMAGE_PIXELS) throw new Error("region engine: page image above 64 Mpx");
    this.image?.invalidate();
    if (this.exports.nv_region_image_create(width, height) === 0) throw new Error("region engine: out of memory");
    this.image = new PageImageBuffer(this, width, height);
    return this.image;
  }

  /**
   * For a page about to open while the engine holds none yet: makes a page image of its size
   * and converts a band of made-up pixels through it, so the memory is grown and the
   * conversion runs compiled at its fast tier by the time the page's own first band comes.
   */
  warmUp(width: number, height: number): void {
    if (this.image) return;
    const image = this.createPageImage(width, height);
    const rows = Math.min(height, Math.max(1, Math.floor(BAND_PIXELS / width)));
    // Every kind of pixel the conversion tells apart: clear, grey and coloured.
    const band = new Uint8Array(width * rows * 4);
    for (let i = 0; i < band.length; i++) band[i] = Math.imul(i, 2654435761) >>> 24;
    image.writeBand(band, 0, rows);
    image.invalidate();
    this.image = null;
  }

  /** Drops the instance's memory with the last reference; the engine must not be used after. */
  dispose(): void {
    this.image?.invalidate();
    this.image = null;
  }

  /** @internal */
  get raw(): RegionExports {
    return this.exports;
  }

  /** @internal Copies numbers into engine memory as doubles for the length of `run`. */
  withDoubles<T>(values: readonly number[], run: (pointer: number) => T): T {
    const pointer = this.exports.nv_alloc(Math.max(1, values.length) * 8);
    try {
      new Float64Array(this.exports.memory.buffer, pointer, values.length).set(values);
      return run(pointer);
    } finally {
      this.exports.nv_free(pointer);
    }
  }

  /** @internal The list of doubles an export left at `pointer`: its count first. */
  doublesAt(pointer: number, offset: number): Float64Array {
    const memory = this.exports.memory.buffer;
    const count = new Float64Array(memory, pointer + offset * 8, 1)[0]!;
    return new Float64Array(memory, pointer + (offset + 1) * 8, count * 2);
  }
}

function pointsOf(values: Float64Array): Point[] {
  const points: Point[] = [];
  for (let i = 0; i + 1 < values.length; i += 2) points.push({ x: values[i]!, y: values[i + 1]! });
  return points;
}

/** The page image inside an engine, filled band by band from the rendered RGBA. */
export class PageImageBuffer implements PageImage {
  private valid = true;
  private bandPointer = 0;
  private bandSize = 0;

  constructor(
    readonly engine: RegionEngine,
    readonly width: number,
    readonly height: number,
  ) {
    // Room for a band of about a megapixel now, so the first band does not grow the memory.
    this.reserveBand(Math.min(height, Math.max(1, Math.floor(BAND_PIXELS / width))) * width * 4);
  }

  get pixels(): Uint8Array {
    this.check();
    const raw = this.engine.raw;
    return new Uint8Array(raw.memory.buffer, raw.nv_region_image_pixels(), this.width * this.height);
  }

  /** Converts `rows` rows of RGBA (one getImageData of the canvas) starting at row y0. */
  writeBand(rgba: Uint8Array | Uint8ClampedArray, y0: number, rows: number): void {
    this.check();
    const length = this.width * rows * 4;
    if (rgba.length < length || y0 < 0 || rows < 0 || y0 + rows > this.height) {
      throw new Error("region engine: band outside the page image");
    }
    const raw = this.engine.raw;
    this.reserveBand(length);
    new Uint8Array(raw.memory.buffer, this.bandPointer, length).set(rgba.subarray(0, length));
    raw.nv_region_image_write_band(this.bandPointer, length, y0, rows);
  }

  private reserveBand(length: number): void {
    if (this.bandSize >= length) return;
    const raw = this.engine.raw;
    if (this.bandPointer) raw.nv_free(this.bandPointer);
    this.bandPointer = raw.nv_alloc(length);
    this.bandSize = length;
    // Touch the fresh memory now rather than during a band.
    new Uint8Array(raw.memory.buffer, this.bandPointer, length).fill(0);
  }

  /** Frees the band buffer once the whole page is in. */
  finish(): void {
    if (this.bandPointer && this.valid) this.engine.raw.nv_free(this.bandPointer);
    this.bandPointer = 0;
    this.bandSize = 0;
  }

  /** @internal */
  invalidate(): void {
    this.finish();
    this.valid = false;
  }

  private check(): void {
    if (!this.valid) throw new Error("region engine: page image replaced");
  }

  /** @internal */
  assertCurrent(): void {
    this.check();
  }
}

function fillArguments(options: FillOptions): [number, number, number] {
  return [
    clampThreshold(options.threshold),
    Math.max(1, Math.floor(options.maxPixels ?? DEFAULT_MAX_FILL_PIXELS)),
    options.escapeOnBorder === false ? 0 : 1,
  ];
}

function summaryAt(values: Float64Array): Omit<RegionResult, "pixelPolygon"> {
  return {
    filledPixels: values[0]!,
    escaped: values[1] === 1,
    seedOnWall: values[2] === 1,
    bbox: { minX: values[3]!, minY: values[4]!, maxX: values[5]!, maxY: values[6]! },
  };
}

export function floodFillRegion(image: PageImageBuffer, seed: Point, options: FillOptions = {}): FillResult {
  image.assertCurrent();
  const raw = image.engine.raw;
  const result = raw.nv_region_fill(seed.x, seed.y, ...fillArguments(options));
  const summary = summaryAt(new Float64Array(raw.memory.buffer, result, 7));
  const size = image.width * image.height;
  const out = raw.nv_alloc(size);
  try {
    raw.nv_region_fill_mask(out);
    const mask = new Uint8Array(raw.memory.buffer, out, size).slice();
    return { mask, width: image.width, height: image.height, ...summary };
  } finally {
    raw.nv_free(out);
  }
}

export function detectRegionPolygon(image: PageImageBuffer, seed: Point, options: RegionOptions = {}): RegionResult {
  image.assertCurrent();
  const raw = image.engine.raw;
  const epsilon = options.simplifyEpsilon ?? 2;
  const result = raw.nv_region_detect(seed.x, seed.y, ...fillArguments(options), epsilon);
  const summary = summaryAt(new Float64Array(raw.memory.buffer, result, 7));
  const polygon = pointsOf(image.engine.doublesAt(result, 7));
  return { pixelPolygon: polygon.length >= 3 ? polygon : null, ...summary };
}

export function traceMooreContour(engine: RegionEngine, mask: Uint8Array, width: number, height: number, bbox: PixelBox): Point[] {
  const raw = engine.raw;
  if (mask.length < width * height) throw new Error("region engine: mask smaller than its size");
  const pointer = raw.nv_alloc(Math.max(1, width * height));
  try {
    new Uint8Array(raw.memory.buffer, pointer, width * height).set(mask.subarray(0, width * height));
    const result = raw.nv_region_trace(pointer, width, height, bbox.minX, bbox.minY, bbox.maxX, bbox.maxY);
    return pointsOf(engine.doublesAt(result, 0));
  } finally {
    raw.nv_free(pointer);
  }
}

function simplify(engine: RegionEngine, points: readonly Point[], epsilon: number, closed: boolean): Point[] {
  const flat = points.flatMap((p) => [p.x, p.y]);
  return engine.withDoubles(flat, (pointer) =>
    pointsOf(engine.doublesAt(engine.raw.nv_region_simplify(pointer, points.length, epsilon, closed ? 1 : 0), 0)),
  );
}

export function simplifyDouglasPeucker(engine: RegionEngine, points: readonly Point[], epsilon: number): Point[] {
  return simplify(engine, points, epsilon, false);
}

export function simplifyClosedRing(engine: RegionEngine, ring: readonly Point[], epsilon: number): Point[] {
  return simplify(engine, ring, epsilon, true);
}
