// The PDFium WebAssembly file as the application serves it itself.
import pdfiumWasmUrl from "@hyzyla/pdfium/pdfium.wasm?url";

export const PDFIUM_WASM_URL: string = pdfiumWasmUrl;
