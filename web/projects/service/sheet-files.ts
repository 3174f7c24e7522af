// A drawing version's stored file: download as a named file, overwrite with new PDF bytes.
import type { SupabaseClient } from "@supabase/supabase-js";
import { fail } from "../../core/backend/answers";
import { requireClient } from "../../core/backend/client";
import { mimeForFileType } from "./file-types";
import { countPdfPages } from "./pdf-pages";
import type { SheetView } from "./types";

export const DRAWINGS_BUCKET = "drawings";
export const NO_STORAGE_PATH = "시트에 저장 경로(storage_path)가 없어 저장할 수 없습니다";

type SheetFileRef = Pick<SheetView, "id" | "name" | "storagePath" | "fileType" | "pageCount">;

/** The object name of a version's file: ".pdf" whatever the file type. */
export function sheetFilePath(projectId: string, sheetId: string, versionNo: number): string {
  return `${projectId}/${sheetId}__v${versionNo}.pdf`;
}

export function sheetThumbnailPath(projectId: string, sheetId: string): string {
  return `${projectId}/thumb_${sheetId}.jpg`;
}

async function repairPageCount(client: SupabaseClient, sheet: SheetFileRef, bytes: Uint8Array): Promise<void> {
  try {
    const count = await countPdfPages(bytes);
    if (count !== null && count !== sheet.pageCount) {
      await client.from("sheets").update({ page_count: count }).eq("id", sheet.id);
    }
  } catch {
    // The stored count is only a hint; the editor counts again when it opens the file.
  }
}

/** The sheet's file named after the sheet, or null without a path or for an empty download; writes nothing. */
export async function readSheetFile(client: SupabaseClient | null, sheet: Omit<SheetFileRef, "id" | "pageCount">): Promise<File | null> {
  const c = requireClient(client);
  if (!sheet.storagePath) return null;
  const { data, error } = await c.storage.from(DRAWINGS_BUCKET).download(sheet.storagePath);
  fail(error);
  if (!data || data.size === 0) return null;
  const { mime, ext } = mimeForFileType(sheet.fileType);
  return new File([data], `${sheet.name}.${ext}`, { type: mime });
}

/** As `readSheetFile`, and a PDF's stored page count is corrected when it is off. */
export async function downloadSheetFile(client: SupabaseClient | null, sheet: SheetFileRef): Promise<File | null> {
  const file = await readSheetFile(client, sheet);
  if (file && sheet.fileType === "pdf" && sheet.id) {
    const c = requireClient(client);
    void file.arrayBuffer().then((buffer) => repairPageCount(c, sheet, new Uint8Array(buffer)));
  }
  return file;
}

export async function saveSheetPdf(client: SupabaseClient | null, sheet: Pick<SheetView, "storagePath">, bytes: Uint8Array): Promise<void> {
  const c = requireClient(client);
  if (!sheet.storagePath) throw new Error(NO_STORAGE_PATH);
  const { error } = await c.storage
    .from(DRAWINGS_BUCKET)
    .upload(sheet.storagePath, bytes, { upsert: true, contentType: "application/pdf" });
  fail(error);
}
