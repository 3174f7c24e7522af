// Page 1 of a drawing as a JPEG data URL through the document engine: images through the
// image document, PDFs through one PDF engine, created on first use (and again after a failed
// creation). Runs on the page thread or inside the thumbnail worker.
import type { PDFiumEngine } from "../../documents/pdfDocument";
import { loadEngineModule } from "../../documents/loadEngine";
import type { ThumbnailRenderer } from "./thumbnails";

export function firstPageRenderer(): ThumbnailRenderer {
  let engine: Promise<PDFiumEngine> | null = null;
  const pdfEngine = (): Promise<PDFiumEngine> => {
    engine ??= loadEngineModule()
      .then((m) => m.createPDFEngine({ wasmUrl: m.PDFIUM_WASM_URL }))
      .catch((error: unknown) => {
        engine = null;
        throw error;
      });
    return engine;
  };
  return async (bytes, mime, maxPx) => {
    const m = await loadEngineModule();
    const doc = mime.startsWith("image/") ? await m.ImageDocument.fromBytes(bytes, mime) : await (await pdfEngine()).loadDocument(bytes);
    try {
      return doc.pageCount > 0 ? await doc.pageToBase64(0, maxPx) : null;
    } finally {
      doc.close();
    }
  };
}
