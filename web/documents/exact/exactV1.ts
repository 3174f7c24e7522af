import { computeVersionDiff, type PixelCounts, type Raster } from "../versionDiff";
import { canonicalJson } from "./canonicalJson";
import { ExactDiffStream, RasterHashStream, exactDiffJson, rasterHash, sha256Hex } from "./engineWasm";
import { platformSha256Hex } from "./platformSha256";

export { canonicalJson, summaryHashExactV1 } from "./canonicalJson";

export const EXACT_V1_ALGORITHM = "exact-v1";
export const EXACT_V1_INK_THRESHOLD = 160;

export interface RenderProfile {
  algorithm: typeof EXACT_V1_ALGORITHM;
  renderer: string;
  source_format: string;
  scale: number;
  color_space: string;
  ink_threshold: number;
  page_pairing: string;
  registration: string;
}

export async function contentHashExactV1(bytes: ArrayBuffer | ArrayBufferView): Promise<string> {
  const view = bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return (await platformSha256Hex(view)) ?? sha256Hex(view);
}

export async function rasterHashExactV1(pages: readonly Raster[], profile: RenderProfile): Promise<string> {
  for (const [index, page] of pages.entries()) {
    if (!page || !(page.data instanceof Uint8Array || page.data instanceof Uint8ClampedArray) ||
        !Number.isInteger(page.width) || !Number.isInteger(page.height)) {
      throw new TypeError(`invalid RGBA raster page at index ${index}`);
    }
  }
  const result = rasterHash(canonicalJson(profile), pages);
  if ("invalidPage" in result) throw new TypeError(`invalid RGBA raster page at index ${result.invalidPage}`);
  return result.hex;
}

export interface CompatibilityDescriptor {
  fileType: string;
  pageCount?: number;
  pageSizes?: readonly { width: number; height: number }[];
  pageRotations?: readonly number[];
}

export type NotComparableReason =
  | "format_mismatch"
  | "unsupported_format"
  | "page_count_mismatch"
  | "rotation_mismatch"
  | "dimension_mismatch";

const SUPPORTED_FORMATS = new Set(["pdf", "jpg", "png", "webp"]);

function normaliseFileType(fileType: unknown): string {
  const text = String(fileType ?? "").trim().toLowerCase();
  return text === "jpeg" ? "jpg" : text;
}

export function classifyExactV1Compatibility(
  a: CompatibilityDescriptor,
  b: CompatibilityDescriptor,
): NotComparableReason | null {
  const typeA = normaliseFileType(a.fileType);
  if (typeA !== normaliseFileType(b.fileType)) return "format_mismatch";
  if (!SUPPORTED_FORMATS.has(typeA)) return "unsupported_format";
  if (a.pageCount !== undefined && b.pageCount !== undefined && a.pageCount !== b.pageCount) {
    return "page_count_mismatch";
  }
  if (a.pageRotations && b.pageRotations) {
    const shorter = Math.min(a.pageRotations.length, b.pageRotations.length);
    for (let i = 0; i < shorter; i++) if (a.pageRotations[i] !== b.pageRotations[i]) return "rotation_mismatch";
  }
  if (a.pageSizes && b.pageSizes) {
    const shorter = Math.min(a.pageSizes.length, b.pageSizes.length);
    for (let i = 0; i < shorter; i++) {
      const sizeA = a.pageSizes[i], sizeB = b.pageSizes[i];
      if (!sizeA || !sizeB) continue;
      if (sizeA.width !== sizeB.width || sizeA.height !== sizeB.height) return "dimension_mismatch";
    }
  }
  return null;
}

export interface ExactV1PageSummary {
  page_index: number;
  width: number;
  height: number;
  counts: PixelCounts;
  change_ratio: number;
}

export interface ExactV1Summary {
  algorithm: typeof EXACT_V1_ALGORITHM;
  ink_threshold: number;
  page_count: number;
  total_counts: PixelCounts;
  change_ratio: number;
  pages: ExactV1PageSummary[];
}

export interface ChangedBounds {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface ExactV1SpatialScope {
  pages: { page_index: number; changed_bounds: ChangedBounds | null }[];
}

export interface ExactV1Diff {
  algorithm: typeof EXACT_V1_ALGORITHM;
  summary: ExactV1Summary;
  spatialScope: ExactV1SpatialScope;
}

export function computeDeterministicDiffExactV1(
  before: readonly Raster[],
  after: readonly Raster[],
  options: { inkThreshold?: number } = {},
): ExactV1Diff {
  const inkThreshold = options.inkThreshold ?? EXACT_V1_INK_THRESHOLD;
  if (before.length !== after.length) throw new Error("exact-v1: page count mismatch");
  const pairs: [Raster, Raster][] = [];
  for (let i = 0; i < before.length; i++) {
    const b = before[i], a = after[i];
    if (!b || !a) throw new Error(`exact-v1: missing page ${i}`);
    pairs.push([b, a]);
  }
  // Same checks and messages as a single page difference.
  for (const [b, a] of pairs) {
    if (b.width !== a.width || b.height !== a.height) computeVersionDiff(b, a);
  }
  return JSON.parse(exactDiffJson(inkThreshold, pairs)) as ExactV1Diff;
}

export interface ExactV1PairResult {
  fromRasterHash: string;
  toRasterHash: string;
  diff: ExactV1Diff;
}

/** Both raster hashes and the difference of two versions, fed one page pair at a time, so only
 *  one pair of pages is ever held; the same answers as hashing and comparing whole lists. */
export class ExactV1PairStream {
  private readonly from: RasterHashStream;
  private readonly to: RasterHashStream;
  private readonly diff: ExactDiffStream;
  private pages = 0;

  constructor(profile: RenderProfile, inkThreshold = EXACT_V1_INK_THRESHOLD) {
    const text = canonicalJson(profile);
    this.from = new RasterHashStream(text);
    this.to = new RasterHashStream(text);
    this.diff = new ExactDiffStream(inkThreshold);
  }

  async addPair(before: Raster, after: Raster): Promise<void> {
    const index = this.pages++;
    // Hashing is most of the work; the platform's runs both pages at once and copies neither
    // into engine memory.
    const [fromHex, toHex] = await Promise.all([platformSha256Hex(before.data), platformSha256Hex(after.data)]);
    const accepted = fromHex !== null && toHex !== null
      ? this.from.addPageDigest(before, fromHex) && this.to.addPageDigest(after, toHex)
      : this.from.addPage(before) && this.to.addPage(after);
    if (!accepted) {
      this.close();
      throw new TypeError(`invalid RGBA raster page at index ${index}`);
    }
    if (before.width !== after.width || before.height !== after.height) computeVersionDiff(before, after);
    this.diff.addPair(before, after);
  }

  finish(): ExactV1PairResult {
    return {
      fromRasterHash: this.from.finish(),
      toRasterHash: this.to.finish(),
      diff: JSON.parse(this.diff.finish()) as ExactV1Diff,
    };
  }

  close(): void {
    this.from.close();
    this.to.close();
    this.diff.close();
  }
}
