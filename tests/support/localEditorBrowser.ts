// The local-only editor's browser tests: the web build served on loopback and one fresh
// Chromium page at the editor's working size.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { Page } from "playwright-core";
import { launchChromium } from "./chromium";
import { serveDist } from "./serve-dist";

export interface LocalEditorBrowser {
  origin: string;
  page: Page;
  close(): Promise<void>;
}

export async function startLocalEditorBrowser(name: string): Promise<LocalEditorBrowser> {
  const { server, origin } = await serveDist(resolve(process.env.NORVANE_WEB_DIST ?? "build/web"));
  const profileDir = mkdtempSync(join(tmpdir(), `nv-${name}-`));
  const context = await launchChromium(profileDir);
  const page = await context.newPage();
  await page.setViewportSize({ width: 1400, height: 900 });
  page.on("pageerror", (error) => console.error("page error:", error));
  return {
    origin,
    page,
    async close() {
      await context.close();
      await new Promise<void>((done) => server.close(() => done()));
      rmSync(profileDir, { recursive: true, force: true });
    },
  };
}
