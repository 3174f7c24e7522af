import { settings, type ClientSettings } from "../config";

/** Opens a page of the product's homepage (help, download, legal) in a new browsing context. */
export function openHomepage(path: string): void {
  window.open(settings.homepageOrigin + path, "_blank", "noopener,noreferrer");
}

/**
 * Whether the homepage has a download page. Where no homepage of its own is set, the
 * homepage origin is the product's web origin, which serves the help page but no download
 * page: "/download" there would open a second copy of the application.
 */
export function homepageOffersDownload(s: Pick<ClientSettings, "homepageOrigin" | "webOrigin"> = settings): boolean {
  return s.homepageOrigin !== s.webOrigin;
}
