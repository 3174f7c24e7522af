// The engines the enrichment renders and hashes with, loaded when it first runs.
import { loadEngineModule, loadHashing } from "../../documents/loadEngine";
import { readPageSizes } from "../../markups/pdf/pages";
import type { PDFiumEngine } from "../../documents/pdfDocument";
import type { EnrichmentDeps, VersionOpener } from "./enrichment";

const IMAGE_MIME: Record<string, string> = { jpg: "image/jpeg", png: "image/png", webp: "image/webp" };

/** Both versions of one enrichment open in one PDF engine, made on the first PDF. */
function versionOpener(): VersionOpener {
  let engine: Promise<PDFiumEngine> | null = null;
  return {
    async open(bytes, fileType) {
      const m = await loadEngineModule();
      if (fileType === "pdf") {
        // Served from our own origin in a browser; the library finds its own file under Node.
        engine ??= m.createPDFEngine(typeof window === "undefined" ? {} : { wasmUrl: m.PDFIUM_WASM_URL });
        const doc = await (await engine).loadDocument(bytes);
        return {
          renderer: m.PDFIUM_RENDERER_ID,
          pageCount: doc.pageCount,
          pageSizes: Array.from({ length: doc.pageCount }, (_, i) => doc.getPageSize(i)),
          renderPage: (i) => doc.renderBitmap(i, 1),
          close: () => doc.close(),
        };
      }
      const doc = await m.ImageDocument.fromBytes(bytes, IMAGE_MIME[fileType] ?? `image/${fileType}`);
      return {
        renderer: "browser-image",
        pageCount: 1,
        pageSizes: [doc.getPageSize()],
        renderPage: async () => {
          const canvas = globalThis.document.createElement("canvas");
          await doc.renderPage(0, canvas, { scale: 1 });
          const context = canvas.getContext("2d");
          if (!context) throw new Error("render failed: 2D context unavailable");
          const image = context.getImageData(0, 0, canvas.width, canvas.height);
          return { data: image.data, width: image.width, height: image.height };
        },
        close: () => doc.close(),
      };
    },
    dispose() {
      void engine?.then((e) => e.dispose(), () => undefined);
      engine = null;
    },
  };
}

export const defaultEnrichmentDeps: EnrichmentDeps = {
  hashing: loadHashing,
  readPageSizes,
  opener: versionOpener,
};
