import { readFileSync } from "node:fs";
import { extname } from "node:path";
import type { Plugin } from "vite";
import { DEFAULT_FONT_URLS } from "../fonts";

// The Korean fonts baked into marked-up PDFs come from Debian's fonts-nanum packages
// (installed by scripts/bootstrap) rather than from copies in the repository.
const FONT_DIR = "/usr/share/fonts/truetype/nanum";
export const KOREAN_FONT_FILES: Readonly<Record<string, string>> = {
  [DEFAULT_FONT_URLS.sans]: `${FONT_DIR}/NanumGothic.ttf`,
  [DEFAULT_FONT_URLS.mono]: `${FONT_DIR}/NanumGothicCoding.ttf`,
};

const FONT_TYPES: Readonly<Record<string, string>> = {
  ".ttf": "font/ttf",
  ".otf": "font/otf",
  ".woff": "font/woff",
  ".woff2": "font/woff2",
};

/** Serves font files (URL path → file on disk) in development and writes them into the build under the same paths. */
export function fontFiles(files: Readonly<Record<string, string>>): Plugin {
  return {
    name: "norvane-font-files",
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const source = req.url ? files[req.url.split("?")[0]!] : undefined;
        if (!source) return next();
        res.setHeader("Content-Type", FONT_TYPES[extname(source).toLowerCase()] ?? "application/octet-stream");
        res.end(readFileSync(source));
      });
    },
    generateBundle() {
      for (const [url, source] of Object.entries(files)) {
        this.emitFile({ type: "asset", fileName: url.replace(/^\//, ""), source: readFileSync(source) });
      }
    },
  };
}

/** The Korean fonts of marked-up PDFs at the URLs the serializer asks for. */
export function koreanFonts(): Plugin {
  return fontFiles(KOREAN_FONT_FILES);
}
