// Symbol stamps are drawn from images of their SVG; the SVG text comes from markup payloads
// (a collaborator's too), so it is only ever loaded as an image, never put into the page.
export type SymbolImageCache = Map<string, HTMLImageElement>;

export function createSymbolImageCache(): SymbolImageCache {
  return new Map();
}

export function symbolSvgUrl(svgBody: string, ink: string): string {
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" style="color:${ink}">${svgBody}</svg>`;
  return `data:image/svg+xml;utf8,${encodeURIComponent(svg)}`;
}

/** The loaded image of a symbol in an ink colour, or nothing while it loads; `onLoad` repaints. */
export function symbolImage(cache: SymbolImageCache, key: string, svgBody: string, ink: string, onLoad: () => void): HTMLImageElement | null {
  const cacheKey = `${key}|${ink}`;
  let image = cache.get(cacheKey);
  if (!image) {
    if (typeof Image === "undefined") return null;
    image = new Image();
    image.onload = onLoad;
    image.src = symbolSvgUrl(svgBody, ink);
    cache.set(cacheKey, image);
  }
  return image.complete && image.naturalWidth > 0 ? image : null;
}
