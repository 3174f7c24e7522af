import { resolve } from "node:path";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";
import { readClientSettings } from "./web/core/build/clientSettings";
import { entryDocument } from "./web/core/build/entryDocument";
import { helpPage } from "./web/core/build/helpPage";
import { offlineWorker } from "./web/core/build/offlineWorker";
import { fontLicence } from "./web/documents/build/fontLicence";
import { pdfiumFileSystem } from "./web/documents/build/pdfiumFileSystem";
import { publicDocuments } from "./web/documents/build/publicDocuments";
import { pdfiumSubstituteFonts } from "./web/documents/build/pdfiumSubstituteFonts";
import { fontFiles, koreanFonts } from "./web/documents/build/koreanFonts";

const settings = readClientSettings(import.meta.dirname);

// The interface font, served where the base styles expect it.
const interfaceFont = {
  "/fonts/PretendardVariable.woff2": resolve(
    import.meta.dirname,
    "node_modules/pretendard/dist/web/variable/woff2/PretendardVariable.woff2",
  ),
};

export default defineConfig({
  root: resolve(import.meta.dirname, "web"),
  publicDir: resolve(import.meta.dirname, "resources/public"),
  plugins: [react(), entryDocument(settings), pdfiumFileSystem(), koreanFonts(), pdfiumSubstituteFonts(), fontFiles(interfaceFont),
    fontLicence(import.meta.dirname), publicDocuments(), helpPage(), offlineWorker()],
  // Served through the plugins above in development too, not pre-bundled around them.
  optimizeDeps: { exclude: ["@hyzyla/pdfium"] },
  define: {
    __NORVANE_SETTINGS__: JSON.stringify(settings),
  },
  build: {
    outDir: resolve(import.meta.dirname, "build/web"),
    emptyOutDir: true,
    target: "es2022",
    assetsInlineLimit: 0,
    // The component runtime, the backend client and the DXF parser as modules of their own,
    // which the entry document preloads beside the main module.
    rolldownOptions: {
      output: {
        codeSplitting: {
          groups: [
            { name: "react", test: /node_modules[\\/](react|react-dom|scheduler)[\\/]/ },
            { name: "supabase", test: /node_modules[\\/]@supabase[\\/]/ },
            { name: "dxf-parser", test: /node_modules[\\/]dxf-parser[\\/]/ },
          ],
        },
      },
    },
  },
  worker: { format: "es", plugins: () => [pdfiumFileSystem()] },
});
