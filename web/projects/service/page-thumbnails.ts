// The page's shared thumbnail cache: renders on the page thread through the document engine
// (one PDF engine, created on first use and again after a failed creation) and keeps
// thumbnails in the offline store.
import type { SupabaseClient } from "@supabase/supabase-js";
import { supabase } from "../../core/backend/client";
import { storageOpener } from "../../core/offline/open-once";
import type { PDFiumEngine } from "../../documents/pdfDocument";
import { loadEngineModule } from "../../documents/loadEngine";
import { downloadSheetFile } from "./sheet-files";
import { SheetThumbnailCache, THUMB_WIDTH, ensureSheetThumbnail, type ThumbnailRenderer } from "./thumbnails";
import type { SheetView } from "./types";

let engine: Promise<PDFiumEngine> | null = null;

function pdfEngine(): Promise<PDFiumEngine> {
  engine ??= loadEngineModule()
    .then((m) => m.createPDFEngine({ wasmUrl: m.PDFIUM_WASM_URL }))
    .catch((error: unknown) => {
      engine = null;
      throw error;
    });
  return engine;
}

export const renderOnPage: ThumbnailRenderer = async (bytes, mime, maxPx) => {
  const m = await loadEngineModule();
  const doc = mime.startsWith("image/") ? await m.ImageDocument.fromBytes(bytes, mime) : await (await pdfEngine()).loadDocument(bytes);
  try {
    return await doc.pageToBase64(0, maxPx);
  } finally {
    doc.close();
  }
};

async function renderCad(bytes: Uint8Array): Promise<string | null> {
  const m = await loadEngineModule();
  const doc = await m.CadDocument.fromBytes(bytes);
  try {
    return await doc.pageToBase64(0);
  } finally {
    doc.close();
  }
}

export const sheetThumbnails = new SheetThumbnailCache({
  download: (sheet, client) => downloadSheetFile(client ?? supabase, sheet),
  render: renderOnPage,
  store: storageOpener("[SheetThumbnailCache]"),
});

export function getSheetThumbnail(sheet: Pick<SheetView, "id" | "name" | "storagePath" | "fileType" | "pageCount">): Promise<string | null> {
  return sheetThumbnails.get(sheet);
}

export function renderPdfThumbnail(bytes: Uint8Array, width = THUMB_WIDTH): Promise<string | null> {
  return sheetThumbnails.renderBytes(bytes, "application/pdf", width);
}

export function ensurePageSheetThumbnail(client: SupabaseClient | null, projectId: string, sheet: SheetView): void {
  void ensureSheetThumbnail(client, projectId, sheet, { cache: sheetThumbnails, renderCad });
}
