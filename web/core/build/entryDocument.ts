import type { Plugin } from "vite";
import { resolveSettings } from "../config";

// The entry document names the product's web origin (canonical link, link previews,
// structured data), and so do the crawler files; the build writes in the origin of its settings.
const ORIGIN_MARK = "%NORVANE_WEB_ORIGIN%";
const PUBLIC_PAGES = ["/", "/help", "/norvane-manual.pdf", "/sample.pdf", "/sample-multi.pdf", "/sample-struct.pdf"];
// Signed-in and shared screens are nobody's search result.
const PRIVATE_PREFIXES = ["/local", "/projects/", "/share/", "/guest/", "/quote/"];

export function robotsTxt(origin: string): string {
  return ["User-agent: *", "Allow: /", ...PRIVATE_PREFIXES.map((p) => `Disallow: ${p}`), `Sitemap: ${origin}/sitemap.xml`, ""].join("\n");
}

export function sitemapXml(origin: string): string {
  const urls = PUBLIC_PAGES.map((path) => `  <url><loc>${origin}${path}</loc></url>`);
  return ['<?xml version="1.0" encoding="UTF-8"?>', '<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">', ...urls, "</urlset>", ""].join("\n");
}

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
    generateBundle() {
      this.emitFile({ type: "asset", fileName: "robots.txt", source: robotsTxt(origin) });
      this.emitFile({ type: "asset", fileName: "sitemap.xml", source: sitemapXml(origin) });
    },
  };
}
