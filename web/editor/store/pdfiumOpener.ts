import type { PDFiumEngine } from "../../documents/pdfDocument";
import { loadEngineModule } from "../../documents/loadEngine";
import type { DocumentOpener } from "./documentFiles";

/** The editor's opener: one PDF engine, made on the first PDF and reused for every later one. */
export function pdfiumOpener(): DocumentOpener {
  let engine: Promise<PDFiumEngine> | null = null;
  const pdfEngine = (): Promise<PDFiumEngine> => {
    engine ??= loadEngineModule()
      .then(({ createPDFEngine, PDFIUM_WASM_URL }) => createPDFEngine({ wasmUrl: PDFIUM_WASM_URL }))
      .catch((error: unknown) => {
        engine = null;
        throw error;
      });
    return engine;
  };
  return {
    async open(bytes, fileName, mimeType) {
      const { openDocument } = await loadEngineModule();
      return openDocument(pdfEngine, bytes, fileName, mimeType);
    },
    dispose() {
      const going = engine;
      engine = null;
      void going?.then((e) => e.dispose(), () => {});
    },
  };
}
