/** The application's own served font files; the serializer falls back to these when given no URL. */
export const DEFAULT_FONT_URLS = {
  sans: "/fonts/NanumGothic-Regular.ttf",
  mono: "/fonts/NanumGothicCoding-Regular.ttf",
} as const;

export type FontCache = Map<string, Uint8Array>;

/** Font bytes by URL for the life of the page; a font is downloaded at most once. */
export const fontCache: FontCache = new Map();

// Bakes started together share one download per cache and URL.
const inFlight = new WeakMap<FontCache, Map<string, Promise<Uint8Array>>>();

/** The error of a non-success font response. */
export type FontFetchFailure = (status: number, url: string) => string;

const fontFetchFailed: FontFetchFailure = (status, url) => `Font fetch failed ${status}: ${url}`;

async function fetchFont(url: string, failure: FontFetchFailure): Promise<Uint8Array> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(failure(response.status, url));
  return new Uint8Array(await response.arrayBuffer());
}

export async function loadFontBytesFrom(
  url: string,
  preloaded?: Uint8Array | null,
  cache: FontCache = fontCache,
  failure: FontFetchFailure = fontFetchFailed,
): Promise<Uint8Array> {
  if (preloaded) return preloaded;
  const cached = cache.get(url);
  if (cached) return cached;
  let pending = inFlight.get(cache);
  if (!pending) inFlight.set(cache, (pending = new Map()));
  let download = pending.get(url);
  if (!download) {
    download = fetchFont(url, failure).finally(() => pending.delete(url));
    pending.set(url, download);
  }
  const bytes = await download;
  cache.set(url, bytes);
  return bytes;
}
