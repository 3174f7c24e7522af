import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { build, type PluginOption } from "vite";
import { pdfiumFileSystem } from "../../web/documents/build/pdfiumFileSystem";
import { pdfiumSubstituteFonts } from "../../web/documents/build/pdfiumSubstituteFonts";
import { koreanFonts } from "../../web/documents/build/koreanFonts";
import { launchChromium, type ChromiumOptions } from "./chromium";
import { serveDist } from "./serve-dist";

export interface DocumentPage {
  page: Page;
  close(): Promise<void>;
}

/** Builds a test page over the document engine the way the application is built (so the
 * WebAssembly files and fonts load as served assets), serves it and opens it in Chromium
 * once its title says "ready". */
export async function openDocumentPage(root: string, options: { worker?: boolean; plugins?: PluginOption[]; chromium?: ChromiumOptions } = {}): Promise<DocumentPage> {
  const outDir = mkdtempSync(join(tmpdir(), "nv-page-web-"));
  const profileDir = mkdtempSync(join(tmpdir(), "nv-page-chromium-"));
  await build({
    configFile: false,
    logLevel: "error",
    root,
    plugins: [pdfiumFileSystem(), koreanFonts(), pdfiumSubstituteFonts(), ...(options.plugins ?? [])],
    ...(options.worker ? { worker: { format: "es" as const, plugins: () => [pdfiumFileSystem()] } } : {}),
    build: { outDir, emptyOutDir: true, target: "es2022", assetsInlineLimit: 0 },
  });
  const { server, origin } = await serveDist(outDir);
  const browser = await launchChromium(profileDir, options.chromium);
  const page = browser.pages()[0] ?? (await browser.newPage());
  page.on("pageerror", (error) => console.error("page error:", error));
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => document.title === "ready");
  return {
    page,
    async close() {
      await browser.close();
      await new Promise((done) => server.close(done));
      for (const dir of [outDir, profileDir]) rmSync(dir, { recursive: true, force: true });
    },
  };
}
