import { settings } from "../config";

/** Opens a page of the product's homepage (help, download, legal) in a new browsing context. */
export function openHomepage(path: string): void {
  window.open(settings.homepageOrigin + path, "_blank", "noopener,noreferrer");
}
