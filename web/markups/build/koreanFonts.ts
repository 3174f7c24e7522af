import { readFileSync } from "node:fs";
import type { Plugin } from "vite";
import { DEFAULT_FONT_URLS } from "../pdf/fonts";

// The Korean fonts baked into marked-up PDFs come from Debian's fonts-nanum packages
// (installed by scripts/bootstrap) rather than from copies in the repository.
const FONT_DIR = "/usr/share/fonts/truetype/nanum";
export const KOREAN_FONT_FILES: Readonly<Record<string, string>> = {
  [DEFAULT_FONT_URLS.sans]: `${FONT_DIR}/NanumGothic.ttf`,
  [DEFAULT_FONT_URLS.mono]: `${FONT_DIR}/NanumGothicCoding.ttf`,
};

/** Serves the fonts in development and writes them into the build under the same paths. */
export function koreanFonts(files: Readonly<Record<string, string>> = KOREAN_FONT_FILES): Plugin {
  return {
    name: "norvane-korean-fonts",
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const source = req.url ? files[req.url.split("?")[0]!] : undefined;
        if (!source) return next();
        res.setHeader("Content-Type", "font/ttf");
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
