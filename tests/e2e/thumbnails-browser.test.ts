import { mkdtempSync, rmSync } from "node:fs";
import type { Server } from "node:http";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { PDFDocument, rgb } from "pdf-lib";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchChromium } from "../support/chromium";
import { buildDocumentPage } from "../support/document-page";
import { serveDist } from "../support/serve-dist";

// Sheet thumbnails rendered in the thumbnail worker of a real Chromium, built by Vite the
// way the application is.

let outDir: string;
let profileDir: string;
let server: Server;
let browser: BrowserContext;
let page: Page;

beforeAll(async () => {
  outDir = mkdtempSync(join(tmpdir(), "nv-thumbnails-web-"));
  profileDir = mkdtempSync(join(tmpdir(), "nv-thumbnails-chromium-"));
  await buildDocumentPage(resolve(import.meta.dirname, "thumbnails-page"), outDir, { worker: true });
  let origin: string;
  ({ server, origin } = await serveDist(outDir));
  browser = await launchChromium(profileDir);
  page = browser.pages()[0] ?? (await browser.newPage());
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => document.title === "ready");
}, 120_000);

afterAll(async () => {
  await browser?.close();
  await new Promise((done) => server?.close(done));
  for (const dir of [outDir, profileDir]) if (dir) rmSync(dir, { recursive: true, force: true });
});

describe("thumbnail worker", () => {
  it("renders page 1 of a PDF at most 480 px wide, and answers a broken file with a failure", async () => {
    const doc = await PDFDocument.create();
    doc.addPage([1200, 800]).drawRectangle({ x: 100, y: 100, width: 400, height: 300, color: rgb(0.9, 0.1, 0.1) });
    const pdf = [...(await doc.save())];
    const result = await page.evaluate(async (bytes) => {
      const url = await window.renderThumbnail!(new Uint8Array(bytes), "application/pdf", 480);
      const image = new Image();
      image.src = url!;
      await image.decode();
      const broken = await window.renderThumbnail!(new Uint8Array([1, 2, 3]), "application/pdf", 480).then(
        () => "rendered",
        (error: Error) => error.message,
      );
      return { prefix: url!.slice(0, 23), width: image.naturalWidth, height: image.naturalHeight, broken };
    }, pdf);
    expect(result.prefix).toBe("data:image/jpeg;base64,");
    expect(result.width).toBe(480);
    expect(result.height).toBe(320);
    expect(result.broken).not.toBe("rendered");
  });
});
