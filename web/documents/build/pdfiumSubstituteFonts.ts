import type { Plugin } from "vite";
import { fontFiles, KOREAN_FONT_FILES } from "./koreanFonts";
import { SUBSTITUTE_FONT_URLS } from "../pdfiumFonts";

// The substitute fonts come from Debian's fonts-nanum (installed by scripts/bootstrap).
const FONT_DIR = "/usr/share/fonts/truetype/nanum";

/** Serves PDFium's substitute fonts that the marked-up PDFs' fonts do not already serve. */
export function pdfiumSubstituteFonts(): Plugin {
  const files = Object.fromEntries(
    Object.entries(SUBSTITUTE_FONT_URLS)
      .filter(([, url]) => !(url in KOREAN_FONT_FILES))
      .map(([fileName, url]) => [url, `${FONT_DIR}/${fileName}`]),
  );
  return { ...fontFiles(files), name: "norvane-pdfium-substitute-fonts" };
}
