// The document engine, loaded on demand by every caller through loadEngineModule():
//   const m = await loadEngineModule();
//   const engine = await m.createPDFEngine({ wasmUrl: m.PDFIUM_WASM_URL }); // one per editor
//   const doc = await m.openDocument(async () => engine, bytes, fileName, mimeType);
//   ... doc.close(); engine.dispose();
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
export { computeVersionDiff, diffRegions, diffToImageData, classifyPixel, isInk, luminance } from "./versionDiff";
export type { DiffRegion, PixelClass, PixelCounts, Raster, VersionDiffOptions, VersionDiffResult } from "./versionDiff";
export {
  canonicalJson,
  contentHashExactV1,
  summaryHashExactV1,
  rasterHashExactV1,
  classifyExactV1Compatibility,
  computeDeterministicDiffExactV1,
  EXACT_V1_ALGORITHM,
  EXACT_V1_INK_THRESHOLD,
} from "./exact/exactV1";
export type { CompatibilityDescriptor, ExactV1Diff, NotComparableReason, RenderProfile } from "./exact/exactV1";
export { renderRastersForHashing } from "./hashRasters";
