// The document engine, loaded on demand by every caller through loadEngineModule():
//   const m = await loadEngineModule();
//   const engine = await m.createPDFEngine({ wasmUrl: m.PDFIUM_WASM_URL }); // one per editor
//   const doc = await m.openDocument(async () => engine, bytes, fileName, mimeType);
//   ... doc.close(); engine.dispose();
//   const hashing = await m.loadHashing(); // hashes and differences, only when asked for
export { PDFiumEngine, NorvaneDocument, createPDFEngine, pdfiumDataToImageData, PDFIUM_RENDERER_ID } from "./pdfDocument";
export type { PDFiumInitOptions } from "./pdfDocument";
export { PDFIUM_WASM_URL } from "./pdfiumAsset";
export { ImageDocument } from "./imageDocument";
export { CadDocument, cadBounds } from "./cadDocument";
export type { CadBounds } from "./cadDocument";
export { documentKindFor, openDocument } from "./openDocument";
export type { DocumentKind } from "./openDocument";
export type { DrawingDocument, PageSize, RenderOptions, RenderTarget } from "./drawingDocument";
export { Viewport } from "./viewport";
export type { ViewportState } from "./viewport";
export { CoordinateSystem } from "./coordinateSystem";
export {
  normalizeText,
  findMatches,
  buildSnippet,
  searchPageText,
  searchPages,
  totalMatches,
  extractDocumentText,
} from "./textSearch";
export type { PageSearchResult, SearchOptions, Snippet } from "./textSearch";
export type { DiffRegion, PixelClass, PixelCounts, Raster, VersionDiffOptions, VersionDiffResult } from "./versionDiff";
export type { CompatibilityDescriptor, ExactV1Diff, NotComparableReason, RenderProfile } from "./exact/exactV1";
export { loadHashing } from "./loadEngine";
export type { HashingModule } from "./loadEngine";
export { renderRastersForHashing } from "./hashRasters";
