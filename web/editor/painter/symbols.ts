// Symbol stamps are drawn from images of their SVG; the SVG text comes from markup payloads
// (a collaborator's too), so it is only ever loaded as an image, never put into the page.
// A worker cannot load an image: its cache holds bitmaps the page made for it.
import type { Markup } from "../../markups/markup";

export type SymbolImage = HTMLImageElement | ImageBitmap;
export type SymbolImageCache = Map<string, SymbolImage>;

/** A symbol stamp's image key and SVG, or null for any other markup. */
export function symbolOf(m: Markup): { key: string; svgBody: string } | null {
  if (m.payload?.kind !== "ks-symbol" || typeof m.payload.svgBody !== "string") return null;
  return { key: typeof m.payload.symbolId === "string" ? m.payload.symbolId : m.id, svgBody: m.payload.svgBody };
}

export const symbolCacheKey = (key: string, ink: string): string => `${key}|${ink}`;

export function createSymbolImageCache(): SymbolImageCache {
  return new Map();
}

/** `side`: a size of its own (px), for a bitmap made from it; without, the image is drawn as a vector. */
export function symbolSvgUrl(svgBody: string, ink: string, side?: number): string {
  const size = side ? ` width="${side}" height="${side}"` : "";
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"${size} style="color:${ink}">${svgBody}</svg>`;
  return `data:image/svg+xml;utf8,${encodeURIComponent(svg)}`;
}

/** The loaded image of a symbol in an ink colour, or nothing while it loads; `onLoad` repaints. */
export function symbolImage(cache: SymbolImageCache, key: string, svgBody: string, ink: string, onLoad: () => void): SymbolImage | null {
  const cacheKey = symbolCacheKey(key, ink);
  let image = cache.get(cacheKey);
  if (image && !("complete" in image)) return image;
  if (!image) {
    if (typeof Image === "undefined") return null;
    image = new Image();
    image.onload = onLoad;
    image.src = symbolSvgUrl(svgBody, ink);
    cache.set(cacheKey, image);
  }
  return image.complete && image.naturalWidth > 0 ? image : null;
}
