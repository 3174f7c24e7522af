// Issue photo upload: the full-size file, a downscaled copy when one is made, the capture
// time, then the row; a failed row takes its uploaded objects back with it.
import type { SupabaseClient } from "@supabase/supabase-js";
import { requireClient } from "../../core/backend/client";
import { DRAWINGS_BUCKET } from "../../projects/service/sheet-files";
import { errorText } from "../status";
import { readExifCaptureTime } from "./exif";
import { preparePhoto, type PhotoPlatform } from "./photo-prepare";
import type { IssuePhoto, PhotoPhase } from "./types";

export function photoExtension(file: { readonly type: string; readonly name?: string }): string {
  const subtype = file.type.split("/")[1]?.split("+")[0]?.toLowerCase();
  const fromName = file.name?.includes(".") ? file.name.split(".").pop()!.toLowerCase() : "";
  const extension = subtype || fromName || "jpg";
  return extension === "jpeg" ? "jpg" : extension;
}

/** "<project>/issue_<issue>__<uuid>.<ext>" and its copy "…__<uuid>_inline.jpg". */
export function issueStoragePath(projectId: string, issueId: string, extension: string): { full: string; inline: string } {
  const base = `${projectId}/issue_${issueId}__${crypto.randomUUID()}`;
  return { full: `${base}.${extension}`, inline: `${base}_inline.jpg` };
}

export async function uploadIssuePhoto(
  client: SupabaseClient | null,
  projectId: string,
  issueId: string,
  file: File,
  caption: string | null,
  phase: PhotoPhase | null,
  platform?: PhotoPlatform,
): Promise<IssuePhoto> {
  const storage = requireClient(client).storage.from(DRAWINGS_BUCKET);
  const paths = issueStoragePath(projectId, issueId, photoExtension(file));
  const uploaded: string[] = [];
  const full = await storage.upload(paths.full, file, { upsert: false, contentType: file.type || "application/octet-stream" });
  if (full.error) throw new Error(full.error.message);
  uploaded.push(paths.full);

  const row: Record<string, unknown> = { issue_id: issueId, storage_path: paths.full, caption, phase };
  try {
    const prepared = await preparePhoto(file, platform);
    if (prepared.decoded) Object.assign(row, { width: prepared.width, height: prepared.height });
    if (prepared.scaled) {
      const copy = await storage.upload(paths.inline, prepared.file, { upsert: false, contentType: "image/jpeg" });
      if (!copy.error) {
        uploaded.push(paths.inline);
        row.inline_path = paths.inline;
      }
    }
  } catch {
    // The full-size photo is enough; the copy is a convenience.
  }
  const takenAt = await readExifCaptureTime(file).catch(() => null);
  if (takenAt) row.taken_at = takenAt;

  const { data, error } = await requireClient(client).from("issue_photos").insert(row).select("*").single();
  if (error) {
    await storage.remove(uploaded).catch(() => undefined);
    throw new Error(error.message);
  }
  return data as IssuePhoto;
}

export interface BatchResult {
  readonly ok: number;
  readonly failed: number;
  readonly firstError: string | null;
}

/** Runs `task` on each item in order, counting failures and keeping the first message. */
export async function runSequentialBatch<T>(
  items: readonly T[],
  task: (item: T) => Promise<unknown>,
  onProgress?: (done: number, total: number) => void,
): Promise<BatchResult> {
  let ok = 0;
  let failed = 0;
  let firstError: string | null = null;
  for (const [index, item] of items.entries()) {
    try {
      await task(item);
      ok++;
    } catch (error) {
      failed++;
      firstError ??= errorText(error);
    }
    onProgress?.(index + 1, items.length);
  }
  return { ok, failed, firstError };
}
