// Page 1 of a drawing as a JPEG data URL through the document engine: images through the
// image document, PDFs through one PDF engine, created on first use (and again after a failed
// creation). Runs on the page thread or inside the thumbnail worker.
import { loadEngineModule } from "../../documents/loadEngine";
import type { ThumbnailRenderer } from "./thumbnails";

interface FirstPageDocument {
  readonly pageCount: number;
  pageToBase64(page: number, maxPx: number): Promise<string>;
  close(): void;
}

/** Where documents come from; the engine module's by default. */
export interface FirstPageEngines {
  createPdfEngine(): Promise<{ loadDocument(bytes: Uint8Array): Promise<FirstPageDocument> }>;
  openImage(bytes: Uint8Array, mime: string): Promise<FirstPageDocument>;
}

const ENGINE_MODULE_ENGINES: FirstPageEngines = {
  createPdfEngine: async () => {
    const m = await loadEngineModule();
    return m.createPDFEngine({ wasmUrl: m.PDFIUM_WASM_URL });
  },
  openImage: async (bytes, mime) => (await loadEngineModule()).ImageDocument.fromBytes(bytes, mime),
};

export function firstPageRenderer(engines: FirstPageEngines = ENGINE_MODULE_ENGINES): ThumbnailRenderer {
  let engine: ReturnType<FirstPageEngines["createPdfEngine"]> | null = null;
  const pdfEngine = () => {
    engine ??= engines.createPdfEngine().catch((error: unknown) => {
      engine = null;
      throw error;
    });
    return engine;
  };
  return async (bytes, mime, maxPx) => {
    const doc = mime.startsWith("image/") ? await engines.openImage(bytes, mime) : await (await pdfEngine()).loadDocument(bytes);
    try {
      return doc.pageCount > 0 ? await doc.pageToBase64(0, maxPx) : null;
    } finally {
      doc.close();
    }
  };
}
