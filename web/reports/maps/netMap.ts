// Survey net maps as PNG, loaded on demand: the referenced drawing page (an image as it is,
// a PDF page rendered at the scale that fills the map page, never above 200 dpi), laid out
// with its pins as SVG and drawn into a canvas with the map font embedded.
import type { SupabaseClient } from "@supabase/supabase-js";
import { ChunkLoadFailed, retryChunkImport } from "../../core/chunkImport";
import { loadEngineModule, onDemand } from "../../documents/loadEngine";
import { blobToDataUrl, encodeSurface } from "../../documents/surface";
import { isImageFileType, mimeForFileType } from "../../projects/service/file-types";
import { downloadSheetFile } from "../../projects/service/sheet-files";
import { SURVEY_MAP_PAGE } from "../../survey/plan/geometry";
import type { FillPhoto } from "../fill/types";
import type { NetMapRenderer } from "../fill/photos";
import { sniffImage } from "../imageSniff";
import type { NetMap } from "../sections/types";
import { drawingRenderScale, netMapSvg, type NetMapDrawing } from "./netMapSvg";

export const NET_MAP_FAIL_REASONS = ["no-ref", "sheet-missing", "no-file", "download-failed", "page-out-of-range", "render-failed"] as const;
export type NetMapFailReason = (typeof NET_MAP_FAIL_REASONS)[number];
export { NET_MAP_RENDER_SCALE } from "./netMapSvg";

const DRAWING_JPEG_QUALITY = 0.9;
const MAP_FONT_URL = "/fonts/PretendardVariable.woff2";

type Failed = { drawing: null; reason: NetMapFailReason };
const failed = (reason: NetMapFailReason): Failed => ({ drawing: null, reason });

/** The sheet and page of a Drawing reference ("sheet id#page"); none for a blank sheet id. */
export function parseDrawingRef(ref: string | null | undefined): { sheetId: string; page: number } | null {
  const [id = "", page = ""] = (ref ?? "").split("#");
  const sheetId = id.trim();
  if (!sheetId) return null;
  const n = /^\d+$/.test(page.trim()) ? Number(page.trim()) : 0;
  return { sheetId, page: Number.isSafeInteger(n) ? n : 0 };
}

// One engine for every map; a failed creation is forgotten so that the next map tries again.
const pdfEngine = onDemand(async () => {
  const m = await retryChunkImport(loadEngineModule);
  if (typeof fetch === "function" && typeof window !== "undefined") {
    const head = await fetch(m.PDFIUM_WASM_URL, { method: "HEAD" }).catch(() => null);
    if (head?.status === 404) throw new ChunkLoadFailed(`pdfium wasm 404: ${m.PDFIUM_WASM_URL}`);
  }
  const engine = await m.createPDFEngine(typeof window === "undefined" ? {} : { wasmUrl: m.PDFIUM_WASM_URL });
  return { engine, toImageData: m.pdfiumDataToImageData };
});

// An SVG drawn as an image loads no fonts of its own, so the map font travels inside it.
const mapFontCss = onDemand(async () => {
  const response = await fetch(MAP_FONT_URL);
  if (!response.ok) throw new Error(`map font: HTTP ${response.status}`);
  const url = await blobToDataUrl(new Blob([await response.arrayBuffer()], { type: "font/woff2" }), "font/woff2");
  return `@font-face{font-family:"Pretendard";src:url(${url}) format("woff2");font-weight:100 900;}`;
});

async function imageSize(bytes: Uint8Array, mime: string): Promise<{ width: number; height: number } | null> {
  const sniffed = sniffImage(bytes);
  if (sniffed) return sniffed;
  if (typeof createImageBitmap !== "function") return null;
  const image = await createImageBitmap(new Blob([bytes.slice().buffer as ArrayBuffer], { type: mime }));
  const size = { width: image.width, height: image.height };
  image.close();
  return size;
}

async function pdfDrawing(bytes: Uint8Array, page: number): Promise<{ drawing: NetMapDrawing } | Failed> {
  const { engine, toImageData } = await pdfEngine();
  const doc = await engine.loadDocument(bytes);
  try {
    if (page >= doc.pageCount) return failed("page-out-of-range");
    const size = doc.getPageSize(page);
    // An A0 sheet is rendered as one map page, not as 60 megapixels.
    const bitmap = await doc.renderBitmap(page, drawingRenderScale(size.width, size.height));
    const href = await encodeSurface({
      width: bitmap.width,
      height: bitmap.height,
      type: "image/jpeg",
      quality: DRAWING_JPEG_QUALITY,
      draw: (context) => context.putImageData(toImageData(bitmap.data, bitmap.width, bitmap.height), 0, 0),
      noSurfaceMessage: "net map: no canvas surface available",
    });
    return { drawing: { href, width: bitmap.width, height: bitmap.height } };
  } finally {
    doc.close();
  }
}

/** The drawing a net map is drawn on, or why there is none. */
export async function drawingFromSheetRefDetailed(ref: string | null | undefined, client: SupabaseClient | null): Promise<{ drawing: NetMapDrawing } | Failed> {
  const parsed = parseDrawingRef(ref);
  if (!parsed) return failed("no-ref");
  if (!client) return failed("download-failed");
  const { data, error } = await client.from("sheets").select("id, name, storage_path, file_type, page_count").eq("id", parsed.sheetId).maybeSingle();
  const sheet = data as { id: string; name: string | null; storage_path: string | null; file_type: string | null; page_count: number | null } | null;
  if (error || !sheet) return failed("sheet-missing");
  if (!sheet.storage_path) return failed("no-file");
  let file: File | null;
  try {
    file = await downloadSheetFile(client, { id: sheet.id, name: sheet.name ?? "drawing", storagePath: sheet.storage_path, fileType: sheet.file_type ?? "pdf", pageCount: sheet.page_count ?? 0 });
  } catch {
    return failed("download-failed");
  }
  if (!file) return failed("download-failed");
  const bytes = new Uint8Array(await file.arrayBuffer());
  try {
    if (isImageFileType(sheet.file_type) || sheet.file_type?.startsWith("image")) {
      const mime = mimeForFileType(sheet.file_type).mime;
      const size = await imageSize(bytes, mime);
      if (!size) return failed("render-failed");
      return { drawing: { href: await blobToDataUrl(new Blob([bytes.slice().buffer as ArrayBuffer], { type: mime }), mime), ...size } };
    }
    return await pdfDrawing(bytes, parsed.page);
  } catch (error) {
    if (error instanceof ChunkLoadFailed) throw error;
    return failed("render-failed");
  }
}

/** An SVG drawn into a canvas of the given size and encoded as PNG. */
export async function svgToPngBytes(svg: string, width: number, height: number): Promise<Uint8Array> {
  const url = URL.createObjectURL(new Blob([svg], { type: "image/svg+xml" }));
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    const png = await encodeSurface({
      width,
      height,
      type: "image/png",
      draw: (context) => context.drawImage(image, 0, 0, width, height),
      noSurfaceMessage: "net map: no canvas surface available",
    });
    return new Uint8Array(await (await fetch(png)).arrayBuffer());
  } finally {
    URL.revokeObjectURL(url);
  }
}

/** The map drawn on its drawing as PNG, or nothing when it cannot be drawn. */
export async function renderNetMapPng(map: NetMap, drawing: NetMapDrawing): Promise<FillPhoto | null> {
  try {
    const fontCss = await mapFontCss().catch((error: unknown) => {
      console.warn("[reportsApi] net map font unavailable", error);
      return "";
    });
    const bytes = await svgToPngBytes(netMapSvg(map, drawing, fontCss), SURVEY_MAP_PAGE.width, SURVEY_MAP_PAGE.height);
    const sniffed = sniffImage(bytes);
    return sniffed ? { bytes, format: sniffed.type, width: sniffed.width, height: sniffed.height } : null;
  } catch {
    return null;
  }
}

export async function renderNetMapFromRefDetailed(map: NetMap, client: SupabaseClient | null): Promise<{ photo: FillPhoto } | { photo: null; reason: NetMapFailReason }> {
  const found = await drawingFromSheetRefDetailed(map.drawingRef, client);
  if (!found.drawing) return { photo: null, reason: found.reason };
  const photo = await renderNetMapPng(map, found.drawing);
  return photo ? { photo } : { photo: null, reason: "render-failed" };
}

/** The renderer the office exports take: a map that cannot be drawn throws with its reason. */
export function netMapRenderer(client: SupabaseClient | null): NetMapRenderer {
  return async (map) => {
    const result = await renderNetMapFromRefDetailed(map, client);
    if (!result.photo) throw Object.assign(new Error(result.reason), { reason: result.reason });
    return result.photo;
  };
}
