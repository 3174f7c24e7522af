// Where a survey photo is shown from: the device's blob while it is not uploaded, else a signed
// URL of the bucket, asked for once per path and asked again before it expires.
import type { SupabaseClient } from "@supabase/supabase-js";
import type { SurveyStore } from "./offlineStore";
import { localPhotoId, signSurveyPhotos, SIGNED_PHOTO_SECONDS } from "./sync";

/** A signed URL is asked for again when less than this is left of it. */
export const REFRESH_BEFORE_MS = 5 * 60_000;

export class SignedPhotoUrls {
  private readonly urls = new Map<string, { url: string; until: number }>();
  constructor(
    private readonly sign: (paths: readonly string[]) => Promise<Map<string, string>>,
    private readonly now: () => number = Date.now,
  ) {}

  /** Signed URLs of the uploaded paths; an unanswered path is missing from the map. */
  async urlsFor(paths: readonly string[]): Promise<Map<string, string>> {
    const due = [...new Set(paths)].filter((p) => !localPhotoId(p) && !((this.urls.get(p)?.until ?? 0) - REFRESH_BEFORE_MS > this.now()));
    if (due.length) {
      const asked = this.now();
      for (const [path, url] of await this.sign(due)) this.urls.set(path, { url, until: asked + SIGNED_PHOTO_SECONDS * 1000 });
    }
    return new Map(paths.flatMap((p) => (this.urls.has(p) ? [[p, this.urls.get(p)!.url] as const] : [])));
  }

  /** How long until the first of these URLs wants refreshing; null when none is held. */
  refreshIn(paths: readonly string[]): number | null {
    const untils = paths.flatMap((p) => (this.urls.has(p) ? [this.urls.get(p)!.until] : []));
    return untils.length ? Math.max(0, Math.min(...untils) - REFRESH_BEFORE_MS - this.now()) : null;
  }
}

const byClient = new WeakMap<SupabaseClient, SignedPhotoUrls>();
/** One cache per backend client, shared by every photo strip of the page. */
export const signedPhotoUrlsOf = (client: SupabaseClient): SignedPhotoUrls => {
  let cache = byClient.get(client);
  if (!cache) byClient.set(client, (cache = new SignedPhotoUrls((paths) => signSurveyPhotos(client, paths))));
  return cache;
};

/** Object URLs of the local blobs; the caller revokes them. */
export async function localPhotoUrls(store: SurveyStore, paths: readonly string[]): Promise<Map<string, string>> {
  const out = new Map<string, string>();
  for (const path of paths) {
    const id = localPhotoId(path);
    const bytes = id ? await store.getPhoto(id) : null;
    if (bytes) out.set(path, URL.createObjectURL(new Blob([bytes as BlobPart], { type: "image/jpeg" })));
  }
  return out;
}
