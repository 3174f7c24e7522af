import { build } from "vite";
import { pdfiumFileSystem } from "../../web/documents/build/pdfiumFileSystem";
import { pdfiumSubstituteFonts } from "../../web/documents/build/pdfiumSubstituteFonts";
import { koreanFonts } from "../../web/markups/build/koreanFonts";

/** Builds a test page over the document engine the way the application is built, so the
 * WebAssembly files and fonts load as served assets. */
export async function buildDocumentPage(root: string, outDir: string, options: { worker?: boolean } = {}): Promise<void> {
  await build({
    configFile: false,
    logLevel: "error",
    root,
    plugins: [pdfiumFileSystem(), koreanFonts(), pdfiumSubstituteFonts()],
    ...(options.worker ? { worker: { format: "es" as const, plugins: () => [pdfiumFileSystem()] } } : {}),
    build: { outDir, emptyOutDir: true, target: "es2022", assetsInlineLimit: 0 },
  });
}
