// @vitest-environment node
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { launchChromium } from "../../../tests/support/chromium";
import { build, preview, type PreviewServer } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { koreanFonts } from "../../documents/build/koreanFonts";
import { markupToJson } from "../json";
import { testMarkup } from "../testMarkup";
import { PDFSerializer } from "./serializer";
import { inkIn, makePdf, qpdfProblems, renderGray } from "../../documents/testPdf";

// The serializer in real Chromium, built by Vite with the application's font step, so
// the Korean fonts are fetched from the paths the build writes them to.

let outDir: string;
let profileDir: string;
let server: PreviewServer;
let browser: BrowserContext;
let page: Page;

beforeAll(async () => {
  outDir = mkdtempSync(join(tmpdir(), "nv-markups-web-"));
  profileDir = mkdtempSync(join(tmpdir(), "nv-markups-chromium-"));
  const config = {
    configFile: false as const,
    logLevel: "error" as const,
    root: resolve(import.meta.dirname, "browser-page"),
    plugins: [koreanFonts()],
    build: { outDir, emptyOutDir: true, target: "es2022", minify: false },
    preview: { host: "127.0.0.1", port: 0 },
  };
  await build(config);
  server = await preview(config);
  browser = await launchChromium(profileDir);
  page = browser.pages()[0] ?? (await browser.newPage());
  await page.goto(server.resolvedUrls!.local[0]!);
  await page.waitForFunction(() => document.title === "ready");
}, 120_000);

afterAll(async () => {
  await browser?.close();
  await server?.close();
  rmSync(outDir, { recursive: true, force: true });
  rmSync(profileDir, { recursive: true, force: true });
});

describe("the serializer in Chromium", () => {
  it("bakes Korean labels with the fonts the build serves", async () => {
    const sans = testMarkup({ type: "text", label: "한글 도면", style: { fontSize: 20 }, geometry: { type: "point", points: [{ x: 20, y: 50 }] } });
    const pdf = Array.from(await makePdf([{ width: 200, height: 150 }]));
    const base64 = await page.evaluate(([bytes, markups]) => window.bakeMarkups!(bytes, markups), [pdf, [markupToJson(sans)]] as [number[], unknown[]]);
    const baked = new Uint8Array(Buffer.from(base64, "base64"));
    expect(qpdfProblems(baked)).toBeNull();
    const image = renderGray(baked);
    expect(inkIn(image, { x: 24, y: 28, w: 80, h: 16 })).toBeGreaterThan(50);
    expect((await new PDFSerializer().deserialize(baked)).annotations).toEqual([sans]);
  }, 60_000);

  it("wraps a WebP image into one page of its pixel size through the browser's decoder", async () => {
    const webp = Array.from(execFileSync("convert", ["-size", "40x25", "xc:black", "webp:-"]));
    const base64 = await page.evaluate(([bytes, mime]) => window.wrapImage!(bytes, mime), [webp, "image/webp"] as [number[], string]);
    const pdf = new Uint8Array(Buffer.from(base64, "base64"));
    expect(qpdfProblems(pdf)).toBeNull();
    const image = renderGray(pdf);
    expect([image.width, image.height]).toEqual([40, 25]);
    expect(inkIn(image, { x: 0, y: 0, w: 40, h: 25 }, 50)).toBe(40 * 25);
  });
});
