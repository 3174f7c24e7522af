import type { Plugin } from "vite";

// The pinned PDFium loader keeps its Emscripten file system inside its closure. PDFium looks
// for substitute fonts under /usr/share/fonts of that file system, so the build hands the
// file system to the module object (as `FS`) before the module's pre-run steps; the library
// build itself stays as it is.
const LOADER = /[\\/]@hyzyla[\\/]pdfium[\\/]dist[\\/]index\.esm(\.browser)?\.js$/;
const ANCHOR = "    function preRun() {\n";

export function exposePdfiumFileSystem(code: string): string {
  const at = code.indexOf(ANCHOR);
  if (at < 0 || code.indexOf(ANCHOR, at + 1) >= 0) {
    throw new Error("the PDFium loader changed: its pre-run step is not where the build expects it");
  }
  // Defined, not assigned: the loader guards unexported names with a throwing getter.
  const expose = '      Object.defineProperty(Module, "FS", { value: FS, configurable: true });\n';
  return code.slice(0, at + ANCHOR.length) + expose + code.slice(at + ANCHOR.length);
}

export function pdfiumFileSystem(): Plugin {
  return {
    name: "norvane-pdfium-file-system",
    enforce: "pre",
    transform(code, id) {
      return LOADER.test(id.split("?")[0]!) ? { code: exposePdfiumFileSystem(code), map: null } : null;
    },
  };
}
