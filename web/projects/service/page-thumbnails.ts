// The page's shared thumbnail cache: renders in the thumbnail worker (on the page thread
// where there are no workers) and keeps thumbnails in the offline store.
import type { SupabaseClient } from "@supabase/supabase-js";
import { supabase } from "../../core/backend/client";
import { storageOpener } from "../../core/offline/open-once";
import { loadEngineModule } from "../../documents/loadEngine";
import { firstPageRenderer } from "./first-page";
import { downloadSheetFile } from "./sheet-files";
import { SheetThumbnailCache, THUMB_WIDTH, ensureSheetThumbnail, type ThumbnailRenderer } from "./thumbnails";
import type { SheetView } from "./types";
import { createWorkerRenderer } from "./worker-renderer";

// Off the page thread where the page can start module workers with offscreen canvases.
const canUseWorker = typeof Worker === "function" && typeof OffscreenCanvas === "function";

export const renderThumbnail: ThumbnailRenderer = canUseWorker
  ? createWorkerRenderer(() => new Worker(new URL("./thumbnail-worker.ts", import.meta.url), { type: "module" }))
  : firstPageRenderer();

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
  render: renderThumbnail,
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
