// Content and raster hashes, canonical JSON and version differences: everything that needs
// the engines' WebAssembly module, which loads with this module. The document engine reaches
// it through loadHashing(), so opening a drawing never depends on that module loading.
export { computeVersionDiff, diffRegions, diffToImageData, classifyPixel, isInk, luminance } from "./versionDiff";
export {
  canonicalJson,
  contentHashExactV1,
  summaryHashExactV1,
  rasterHashExactV1,
  classifyExactV1Compatibility,
  computeDeterministicDiffExactV1,
  EXACT_V1_ALGORITHM,
  EXACT_V1_INK_THRESHOLD,
  ExactV1PairStream,
} from "./exact/exactV1";
