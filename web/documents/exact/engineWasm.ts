// Loads the C++ engines' WebAssembly build and wraps its C ABI. Every exact
// computation whose result is stored or hashed runs in there, never in TypeScript.
import { wasmBytes } from "../wasmBytes";

interface EngineExports {
  memory: WebAssembly.Memory;
  _initialize(): void;
  nv_alloc(size: number): number;
  nv_free(pointer: number): void;
  nv_output_ptr(): number;
  nv_output_len(): number;
  nv_sha256_begin(): void;
  nv_sha256_update(data: number, length: number): void;
  nv_sha256_end(): number;
  nv_canonical_json(json: number, length: number): number;
  nv_summary_hash(json: number, length: number): number;
  nv_luminance(r: number, g: number, b: number): number;
  nv_is_ink(bytes: number, length: number, offset: number, threshold: number): number;
  nv_classify_pixel(inkBefore: number, inkAfter: number): number;
  nv_diff(
    before: number, beforeLength: number, after: number, afterLength: number, width: number, height: number,
    threshold: number, colors: number, overlay: number, wantRegions: number, cellSize: number, minPixels: number,
    maxRegions: number,
  ): number;
  nv_raster_hash_begin(profile: number, length: number): number;
  nv_raster_hash_page(handle: number, rgba: number, length: number, width: number, height: number): number;
  nv_raster_hash_page_digest(handle: number, hex: number, hexLength: number, length: number, width: number, height: number): number;
  nv_raster_hash_end(handle: number): number;
  nv_exact_diff_begin(threshold: number): number;
  nv_exact_diff_page(handle: number, before: number, beforeLength: number, after: number, afterLength: number, width: number, height: number): number;
  nv_exact_diff_end(handle: number): number;
}

// The bundler turns this into the served asset's URL; under Node the file is read
// from the build folder next to the sources instead.
const wasmUrl = new URL("../../../build/wasm/norvane-engines.wasm", import.meta.url);
const WASM_FROM_HERE = "../../../build/wasm/norvane-engines.wasm";

async function instantiate(): Promise<EngineExports> {
  const imports = {
    env: { emscripten_notify_memory_growth: () => {} },
    wasi_snapshot_preview1: {
      proc_exit: (code: number) => {
        throw new Error(`engines: aborted with status ${code}`);
      },
    },
  };
  const { instance } = await WebAssembly.instantiate(await wasmBytes(wasmUrl, WASM_FROM_HERE, import.meta.url), imports);
  const exports = instance.exports as unknown as EngineExports;
  exports._initialize();
  return exports;
}

const engine = await instantiate();

const encoder = new TextEncoder();
const decoder = new TextDecoder();

function heap(): Uint8Array {
  // Views go stale whenever the memory grows, so take a fresh one each time.
  return new Uint8Array(engine.memory.buffer);
}

/** Copies the bytes into engine memory; the caller frees the pointer. */
function place(bytes: ArrayLike<number> & { length: number }): number {
  const pointer = engine.nv_alloc(bytes.length);
  // Same element type on both sides lets the copy be one block move.
  const source = ArrayBuffer.isView(bytes) ? new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength) : bytes;
  heap().set(source, pointer);
  return pointer;
}

function withPlaced<T>(list: readonly (ArrayLike<number> & { length: number })[], run: (pointers: number[]) => T): T {
  const pointers: number[] = [];
  try {
    for (const bytes of list) pointers.push(place(bytes));
    return run(pointers);
  } finally {
    for (const pointer of pointers) engine.nv_free(pointer);
  }
}

function outputText(): string {
  return decoder.decode(heap().subarray(engine.nv_output_ptr(), engine.nv_output_ptr() + engine.nv_output_len()));
}

const HASH_CHUNK = 4 * 1024 * 1024;

export function sha256Hex(bytes: Uint8Array): string {
  engine.nv_sha256_begin();
  const chunk = engine.nv_alloc(Math.min(HASH_CHUNK, bytes.length));
  try {
    for (let at = 0; at < bytes.length; at += HASH_CHUNK) {
      const part = bytes.subarray(at, at + HASH_CHUNK);
      heap().set(part, chunk);
      engine.nv_sha256_update(chunk, part.length);
    }
  } finally {
    engine.nv_free(chunk);
  }
  engine.nv_sha256_end();
  return outputText();
}

function jsonCall(call: (pointer: number, length: number) => number, jsonText: string): string {
  const utf8 = encoder.encode(jsonText);
  return withPlaced([utf8], ([pointer]) => {
    if (call(pointer!, utf8.length) !== 1) throw new Error("engines: malformed JSON text");
    return outputText();
  });
}

/** Canonical form of JSON text that JSON.stringify produced. */
export function canonicalJsonText(jsonText: string): string {
  return jsonCall(engine.nv_canonical_json, jsonText);
}

export function summaryHashOfJsonText(jsonText: string): string {
  return jsonCall(engine.nv_summary_hash, jsonText);
}

export function luminanceOf(r: number, g: number, b: number): number {
  return engine.nv_luminance(r, g, b);
}

export function isInkAt(bytes: ArrayLike<number> & { length: number }, offset: number, threshold: number): boolean {
  // Only the four bytes of the pixel matter; copy just those (short ones count as 0).
  const start = Math.max(0, Math.floor(offset));
  const pixel = Array.from({ length: Math.max(0, Math.min(4, bytes.length - start)) }, (_, i) => bytes[start + i] ?? 0);
  return withPlaced([pixel], ([pointer]) => engine.nv_is_ink(pointer!, pixel.length, 0, threshold) === 1);
}

export function classifyPixelCode(inkBefore: boolean, inkAfter: boolean): number {
  return engine.nv_classify_pixel(inkBefore ? 1 : 0, inkAfter ? 1 : 0);
}

export interface RawRegion {
  x: number;
  y: number;
  w: number;
  h: number;
  kind: number;
  added: number;
  removed: number;
}

export interface RawDiff {
  overlay: Uint8ClampedArray;
  counts: [unchanged: number, removed: number, added: number, background: number];
  changeRatio: number;
  regions: RawRegion[];
}

export interface RawRegionOptions {
  cellSize: number;
  minPixels: number;
  maxRegions: number;
}

export function diffRasters(
  before: Uint8Array | Uint8ClampedArray,
  after: Uint8Array | Uint8ClampedArray,
  width: number,
  height: number,
  threshold: number,
  colors: Uint8Array,
  regions: RawRegionOptions | null,
): RawDiff {
  const overlaySize = width * height * 4;
  return withPlaced([before, after, colors], ([b, a, c]) => {
    const overlay = engine.nv_alloc(overlaySize);
    try {
      const result = engine.nv_diff(
        b!, before.length, a!, after.length, width, height, threshold, c!, overlay,
        regions ? 1 : 0, regions?.cellSize ?? 0, regions?.minPixels ?? 0, regions?.maxRegions ?? 0,
      );
      const values = new Float64Array(engine.memory.buffer, result, 11);
      const regionCount = values[10]!;
      const list = new Float64Array(engine.memory.buffer, result + 11 * 8, regionCount * 7);
      const found: RawRegion[] = [];
      for (let i = 0; i < regionCount; i++) {
        const at = i * 7;
        found.push({
          x: list[at]!, y: list[at + 1]!, w: list[at + 2]!, h: list[at + 3]!,
          kind: list[at + 4]!, added: list[at + 5]!, removed: list[at + 6]!,
        });
      }
      return {
        overlay: new Uint8ClampedArray(heap().slice(overlay, overlay + overlaySize).buffer),
        counts: [values[0]!, values[1]!, values[2]!, values[3]!],
        changeRatio: values[4]!,
        regions: found,
      };
    } finally {
      engine.nv_free(overlay);
    }
  });
}

export interface RasterPage {
  data: Uint8Array | Uint8ClampedArray;
  width: number;
  height: number;
}

/** A raster hash fed one page at a time; several may be open at once. */
export class RasterHashStream {
  private readonly handle: number;
  private pages = 0;

  constructor(profileJsonText: string) {
    const profile = encoder.encode(profileJsonText);
    this.handle = withPlaced([profile], ([pointer]) => engine.nv_raster_hash_begin(pointer!, profile.length));
    if (this.handle === 0) throw new Error("engines: malformed profile");
  }

  /** False when the page is not a whole RGBA raster; the stream is then closed. */
  addPage(page: RasterPage): boolean {
    const accepted = withPlaced([page.data], ([pointer]) =>
      engine.nv_raster_hash_page(this.handle, pointer!, page.data.length, page.width, page.height),
    );
    return this.accepted(accepted);
  }

  /** As addPage, for a page whose bytes were hashed elsewhere into `sha256Hex`. */
  addPageDigest(page: RasterPage, sha256Hex: string): boolean {
    const hex = encoder.encode(sha256Hex);
    const accepted = withPlaced([hex], ([pointer]) =>
      engine.nv_raster_hash_page_digest(this.handle, pointer!, hex.length, page.data.length, page.width, page.height),
    );
    return this.accepted(accepted);
  }

  private accepted(code: number): boolean {
    if (code !== 1) {
      this.close();
      return false;
    }
    this.pages++;
    return true;
  }

  get pageCount(): number {
    return this.pages;
  }

  finish(): string {
    if (engine.nv_raster_hash_end(this.handle) !== 1) throw new Error("engines: raster hash already finished");
    return outputText();
  }

  close(): void {
    engine.nv_raster_hash_end(this.handle);
  }
}

/** The hex hash, or the index of the first page that is not a whole RGBA raster. */
export function rasterHash(profileJsonText: string, pages: readonly RasterPage[]): { hex: string } | { invalidPage: number } {
  const stream = new RasterHashStream(profileJsonText);
  for (const [index, page] of pages.entries()) {
    if (!stream.addPage(page)) return { invalidPage: index };
  }
  return { hex: stream.finish() };
}

/** The exact-v1 difference fed one page pair at a time. Pages must be pairs of equal size. */
export class ExactDiffStream {
  private readonly handle: number;

  constructor(threshold: number) {
    this.handle = engine.nv_exact_diff_begin(threshold);
  }

  addPair(before: RasterPage, after: RasterPage): void {
    withPlaced([before.data, after.data], ([b, a]) =>
      engine.nv_exact_diff_page(this.handle, b!, before.data.length, a!, after.data.length, before.width, before.height),
    );
  }

  /** JSON text of {algorithm, summary, spatialScope}. */
  finish(): string {
    if (engine.nv_exact_diff_end(this.handle) !== 1) throw new Error("engines: difference already finished");
    return outputText();
  }

  close(): void {
    engine.nv_exact_diff_end(this.handle);
  }
}

/** JSON text of {algorithm, summary, spatialScope}. Pages must be pairs of equal size. */
export function exactDiffJson(threshold: number, pairs: readonly [RasterPage, RasterPage][]): string {
  const stream = new ExactDiffStream(threshold);
  for (const [before, after] of pairs) stream.addPair(before, after);
  return stream.finish();
}
