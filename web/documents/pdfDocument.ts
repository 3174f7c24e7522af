// The PDF engine on PDFium: kept small so the thumbnail worker can load it alone.
import type { PDFiumDocument, PDFiumLibrary, PDFiumPage } from "@hyzyla/pdfium";
import {
  DEFAULT_IMAGE_LONGEST_SIDE,
  defaultRenderScale,
  pageImageScale,
  scaledSide,
  type DrawingDocument,
  type PageRegion,
  type PageSize,
  type RenderOptions,
  type RenderTarget,
} from "./drawingDocument";
import { placeSubstituteFonts, servedSubstituteFonts, type PdfiumFileSystem, type SubstituteFont } from "./pdfiumFonts";
import { context2d, encodeSurface } from "./surface";

export const PDFIUM_RENDERER_ID = "pdfium-2.1.13";

export interface PDFiumInitOptions {
  wasmUrl?: string;
  wasmBinary?: ArrayBuffer;
  /** Fonts for text in fonts a PDF does not embed. With a served wasmUrl, the served ones by default. */
  substituteFonts?: readonly SubstituteFont[];
}

interface PdfiumModule {
  _FPDF_ClosePage(page: number): void;
  _FPDFBitmap_CreateEx(width: number, height: number, format: number, buffer: number, stride: number): number;
  _FPDFBitmap_FillRect(bitmap: number, left: number, top: number, width: number, height: number, color: number): void;
  _FPDF_RenderPageBitmap(bitmap: number, page: number, x: number, y: number, width: number, height: number, rotate: number, flags: number): void;
  _FPDFBitmap_Destroy(bitmap: number): void;
  wasmExports: { malloc(size: number): number; free(pointer: number): void };
  HEAPU8: Uint8Array;
}

const BGRA_FORMAT = 4;
// Annotations, LCD text and RGBA byte order: what the library's own page render uses.
const RENDER_FLAGS = 0x01 | 0x02 | 0x10;

export type { PageRegion };

// The library opens a page handle in getPage and closes it only after a render;
// size and text reads close it here, through the same module.
function closePageHandle(page: PDFiumPage): void {
  const internals = page as unknown as { module: PdfiumModule; pageIdx: number };
  internals.module._FPDF_ClosePage(internals.pageIdx);
}

export interface PdfBitmap {
  data: Uint8Array;
  width: number;
  height: number;
}

export function pdfiumDataToImageData(bytes: Uint8Array, width: number, height: number): ImageData {
  return new ImageData(new Uint8ClampedArray(bytes.buffer as ArrayBuffer, bytes.byteOffset, width * height * 4), width, height);
}

function bitmapToJpegBase64(bitmap: PdfBitmap, caller: string): Promise<string> {
  return encodeSurface({
    width: bitmap.width,
    height: bitmap.height,
    type: "image/jpeg",
    quality: 0.85,
    draw: (context) => context.putImageData(pdfiumDataToImageData(bitmap.data, bitmap.width, bitmap.height), 0, 0),
    noSurfaceMessage: `${caller}: no canvas surface available`,
  });
}

export class PDFiumEngine {
  lib: PDFiumLibrary | null = null;

  async init(options: PDFiumInitOptions = {}): Promise<void> {
    if (typeof window !== "undefined" && !options.wasmUrl && !options.wasmBinary) {
      throw new Error(
        "PDFiumEngine.init: a local WASM source is required in the browser. " +
          "Pass wasmUrl or wasmBinary; there is no remote fallback.",
      );
    }
    const [{ PDFiumLibrary: Library, PDFiumModule }, fonts] = await Promise.all([
      import("@hyzyla/pdfium"),
      options.substituteFonts ?? (options.wasmUrl ? servedSubstituteFonts() : []),
    ]);
    // Without fonts the file system is never read: a loader the web build has not transformed
    // (the benchmarks under Node) guards it with a throwing getter.
    const preRun = fonts.length ? [(module: { FS?: PdfiumFileSystem }) => placeSubstituteFonts(module.FS, fonts)] : [];
    const lib = await Library.initBase({
      vendor: (loadOptions) => PDFiumModule({ ...loadOptions, preRun } as typeof loadOptions),
      ...(options.wasmUrl ? { wasmUrl: options.wasmUrl } : options.wasmBinary ? { wasmBinary: options.wasmBinary } : {}),
    });
    this.dispose();
    this.lib = lib;
  }

  async loadDocument(bytes: Uint8Array | ArrayBuffer): Promise<NorvaneDocument> {
    const lib = this.lib;
    if (!lib) throw new Error("PDFiumEngine not initialized — call init() first");
    const copy = bytes instanceof ArrayBuffer ? new Uint8Array(bytes.slice(0)) : bytes.slice();
    const document = await lib.loadDocument(copy);
    return new NorvaneDocument(document, () => this.lib === lib);
  }

  dispose(): void {
    if (!this.lib) return;
    const lib = this.lib;
    this.lib = null;
    lib.destroy();
  }
}

export async function createPDFEngine(options: PDFiumInitOptions = {}): Promise<PDFiumEngine> {
  const engine = new PDFiumEngine();
  await engine.init(options);
  return engine;
}

export class NorvaneDocument implements DrawingDocument {
  readonly pageCount: number;
  readonly sizeCache = new Map<number, PageSize>();
  readonly textCache = new Map<number, string>();
  closed = false;

  constructor(
    private readonly document: PDFiumDocument,
    private readonly engineAlive: () => boolean,
  ) {
    this.pageCount = document.getPageCount();
  }

  // PDFium would read freed memory after close or dispose; fail plainly instead.
  private open(pageIndex: number): PDFiumPage {
    if (this.closed) throw new Error("NorvaneDocument: the document is closed");
    if (!this.engineAlive()) throw new Error("NorvaneDocument: its PDF engine was disposed");
    if (!Number.isInteger(pageIndex) || pageIndex < 0 || pageIndex >= this.pageCount) {
      throw new RangeError(`NorvaneDocument: page ${pageIndex} is outside 0..${this.pageCount - 1}`);
    }
    return this.document.getPage(pageIndex);
  }

  getPageSize(pageIndex: number): PageSize {
    const cached = this.sizeCache.get(pageIndex);
    if (cached) return { ...cached };
    const page = this.open(pageIndex);
    let size: PageSize;
    try {
      const { originalWidth, originalHeight } = page.getOriginalSize();
      size = { width: originalWidth, height: originalHeight };
    } finally {
      closePageHandle(page);
    }
    this.sizeCache.set(pageIndex, size);
    return { ...size };
  }

  getText(pageIndex: number): string {
    const cached = this.textCache.get(pageIndex);
    if (cached !== undefined) return cached;
    const page = this.open(pageIndex);
    let text: string;
    try {
      text = page.getText();
    } finally {
      closePageHandle(page);
    }
    this.textCache.set(pageIndex, text);
    return text;
  }

  /** RGBA pixels of the page at the scale, sized from the precise page size. */
  async renderBitmap(pageIndex: number, scale: number): Promise<PdfBitmap> {
    const { width, height } = this.getPageSize(pageIndex);
    const page = this.open(pageIndex);
    // The library closes the page handle once the render is done.
    const rendered = await page.render({
      scale: 1,
      width: scaledSide(width, scale),
      height: scaledSide(height, scale),
      render: "bitmap",
      colorSpace: "BGRA",
    });
    return { data: rendered.data, width: rendered.width, height: rendered.height };
  }

  /** RGBA pixels of a part of the page as it shows in a rendering of the whole page at the scale,
   *  without the memory of the whole: a title block at print resolution on an A1 sheet. */
  renderRegion(pageIndex: number, scale: number, region: PageRegion): PdfBitmap {
    const { width, height } = this.getPageSize(pageIndex);
    const [fullWidth, fullHeight] = [scaledSide(width, scale), scaledSide(height, scale)];
    const left = Math.min(fullWidth - 1, Math.max(0, Math.floor(region.x * fullWidth)));
    const top = Math.min(fullHeight - 1, Math.max(0, Math.floor(region.y * fullHeight)));
    const cropWidth = Math.max(1, Math.min(fullWidth - left, Math.ceil(region.width * fullWidth)));
    const cropHeight = Math.max(1, Math.min(fullHeight - top, Math.ceil(region.height * fullHeight)));
    const page = this.open(pageIndex);
    const { module, pageIdx } = page as unknown as { module: PdfiumModule; pageIdx: number };
    const size = cropWidth * cropHeight * 4;
    const pointer = module.wasmExports.malloc(size);
    let bitmap = 0;
    try {
      if (pointer === 0) throw new Error("NorvaneDocument.renderRegion: no memory for the bitmap");
      bitmap = module._FPDFBitmap_CreateEx(cropWidth, cropHeight, BGRA_FORMAT, pointer, cropWidth * 4);
      module._FPDFBitmap_FillRect(bitmap, 0, 0, cropWidth, cropHeight, 0xffffffff);
      module._FPDF_RenderPageBitmap(bitmap, pageIdx, -left, -top, fullWidth, fullHeight, 0, RENDER_FLAGS);
      return { data: module.HEAPU8.slice(pointer, pointer + size), width: cropWidth, height: cropHeight };
    } finally {
      if (bitmap) module._FPDFBitmap_Destroy(bitmap);
      if (pointer) module.wasmExports.free(pointer);
      module._FPDF_ClosePage(pageIdx);
    }
  }

  async renderPage(pageIndex: number, canvas: RenderTarget, options: RenderOptions = {}): Promise<void> {
    const bitmap = await this.renderBitmap(pageIndex, options.scale ?? defaultRenderScale());
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = context2d(canvas, "Could not get 2D context from canvas");
    context.putImageData(pdfiumDataToImageData(bitmap.data, bitmap.width, bitmap.height), 0, 0);
  }

  async pageToBase64(pageIndex: number, longestSide = DEFAULT_IMAGE_LONGEST_SIDE): Promise<string> {
    const bitmap = await this.renderBitmap(pageIndex, pageImageScale(this.getPageSize(pageIndex), longestSide));
    return bitmapToJpegBase64(bitmap, "NorvaneDocument.pageToBase64");
  }

  async regionToBase64(pageIndex: number, region: PageRegion, dpi: number): Promise<string> {
    const bitmap = this.renderRegion(pageIndex, dpi / 72, region);
    return bitmapToJpegBase64(bitmap, "NorvaneDocument.regionToBase64");
  }

  close(): void {
    if (this.closed) return;
    this.closed = true;
    // Disposing the engine already took every document with it.
    if (this.engineAlive()) this.document.destroy();
  }
}
