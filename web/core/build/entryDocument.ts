import type { Plugin } from "vite";
import { resolveSettings } from "../config";

// The entry document names the product's web origin (canonical link, link previews,
// structured data); the build writes in the origin of its settings.
const ORIGIN_MARK = "%NORVANE_WEB_ORIGIN%";

export function entryDocument(raw: Record<string, unknown>): Plugin {
  const origin = resolveSettings(raw).webOrigin;
  return {
    name: "norvane-entry-document",
    transformIndexHtml(html) {
      const filled = html.replaceAll(ORIGIN_MARK, origin);
      const left = /%NORVANE_\w+%/.exec(filled);
      if (left) throw new Error(`the entry document names an unknown build setting ${left[0]}`);
      return filled;
    },
  };
}
