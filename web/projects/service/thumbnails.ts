// Sheet thumbnails: memory, then a shared in-flight render, then the offline store, then a
// render of page 1 through the document engine, at most three at once.
import type { SupabaseClient } from "@supabase/supabase-js";
import { requireClient } from "../../core/backend/client";
import type { StorageAdapter } from "../../core/offline/storage-adapter";
import { LruCache } from "./lru";
import { RenderGate } from "./render-gate";
import { DRAWINGS_BUCKET, downloadSheetFile, sheetThumbnailPath } from "./sheet-files";
import { mimeForFileType } from "./file-types";
import type { SheetView } from "./types";

export const THUMB_PREFIX = "thumb:v1:";
export const THUMB_MEMORY_ENTRIES = 120;
export const THUMB_STORED_KEYS = 400;
export const THUMB_WIDTH = 480;
export const THUMB_RENDERS_AT_ONCE = 3;

type ThumbSheet = Pick<SheetView, "id" | "name" | "storagePath" | "fileType" | "pageCount">;

/** Page 1 of the bytes as a data URL at most `maxPx` wide; null on any failure. */
/** `handOver`: the caller is done with the bytes, so a worker may take them without a copy. */
export type ThumbnailRenderer = (bytes: Uint8Array, mime: string, maxPx: number, handOver?: boolean) => Promise<string | null>;

export interface ThumbnailCacheDeps {
  /** The client is the caller's, when it gave one. */
  download: (sheet: ThumbSheet, client?: SupabaseClient) => Promise<Blob | null>;
  render: ThumbnailRenderer;
  store?: () => Promise<StorageAdapter | null>;
  gate?: RenderGate;
}

export function thumbnailKey(sheet: Pick<SheetView, "id" | "storagePath">): string | null {
  if (sheet.storagePath) return `${THUMB_PREFIX}${sheet.storagePath}`;
  return sheet.id ? `${THUMB_PREFIX}id:${sheet.id}` : null;
}

export class SheetThumbnailCache {
  readonly memory = new LruCache<string>(THUMB_MEMORY_ENTRIES);
  private readonly inFlight = new Map<string, Promise<string | null>>();
  readonly gate: RenderGate;

  constructor(private readonly deps: ThumbnailCacheDeps) {
    this.gate = deps.gate ?? new RenderGate(THUMB_RENDERS_AT_ONCE);
  }

  get(sheet: ThumbSheet, client?: SupabaseClient): Promise<string | null> {
    const key = thumbnailKey(sheet);
    if (!key || !sheet.storagePath || sheet.fileType === "ifc") return Promise.resolve(null);
    const known = this.memory.get(key);
    if (known) return Promise.resolve(known);
    const pending = this.inFlight.get(key);
    if (pending) return pending;
    const work = this.lookUp(key, sheet, client).finally(() => this.inFlight.delete(key));
    this.inFlight.set(key, work);
    return work;
  }

  /** Renders bytes through the same gate, outside the cache; the bytes stay the caller's unless handed over. */
  renderBytes(bytes: Uint8Array, mime: string, maxPx = THUMB_WIDTH, handOver = false): Promise<string | null> {
    return this.gate.run(() => this.deps.render(bytes, mime, maxPx, handOver)).catch(() => null);
  }

  private async lookUp(key: string, sheet: ThumbSheet, client?: SupabaseClient): Promise<string | null> {
    const store = await this.openStore();
    try {
      const stored = await store?.kvGet<unknown>(key);
      if (typeof stored === "string" && stored.startsWith("data:")) {
        this.memory.set(key, stored);
        return stored;
      }
    } catch {
      // An unreadable store renders afresh.
    }
    let url: string | null;
    try {
      const file = await this.deps.download(sheet, client);
      if (!file) return null;
      const { mime } = mimeForFileType(sheet.fileType);
      url = await this.renderBytes(new Uint8Array(await file.arrayBuffer()), mime, THUMB_WIDTH, true);
    } catch {
      return null;
    }
    if (!url) return null;
    this.memory.set(key, url);
    if (store) await this.keep(store, key, url);
    return url;
  }

  private async openStore(): Promise<StorageAdapter | null> {
    try {
      return (await this.deps.store?.()) ?? null;
    } catch {
      return null;
    }
  }

  private async keep(store: StorageAdapter, key: string, url: string): Promise<void> {
    try {
      await store.kvSet(key, url);
      const keys = (await store.kvList(THUMB_PREFIX)).sort();
      for (const old of keys.slice(0, Math.max(0, keys.length - THUMB_STORED_KEYS))) await store.kvDelete(old);
    } catch {
      // The memory copy still serves this page.
    }
  }
}

export interface EnsureThumbnailDeps {
  cache: SheetThumbnailCache;
  /** DXF drawings go through the CAD document (page 1, default size). */
  renderCad?: (bytes: Uint8Array) => Promise<string | null>;
}

function dataUrlBytes(url: string): Uint8Array {
  const comma = url.indexOf(",");
  const binary = atob(url.slice(comma + 1));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** Renders and stores the sheet's thumbnail and points its row at it; never fails. */
export async function ensureSheetThumbnail(
  client: SupabaseClient | null,
  projectId: string,
  sheet: ThumbSheet,
  deps: EnsureThumbnailDeps,
): Promise<void> {
  try {
    const c = requireClient(client);
    if (!sheet.storagePath || sheet.fileType === "ifc") return;
    let url: string | null;
    if (sheet.fileType === "dxf") {
      const file = await downloadSheetFile(c, sheet);
      url = file && deps.renderCad ? await deps.renderCad(new Uint8Array(await file.arrayBuffer())) : null;
    } else {
      url = await deps.cache.get(sheet, c);
    }
    if (!url) return;
    const path = sheetThumbnailPath(projectId, sheet.id);
    const { error } = await c.storage.from(DRAWINGS_BUCKET).upload(path, dataUrlBytes(url), { upsert: true, contentType: "image/jpeg" });
    if (error) return;
    await c.from("sheets").update({ thumbnail_path: path }).eq("id", sheet.id);
  } catch {
    // Thumbnails are decoration.
  }
}
