// The help and feedback menu in real Chromium against the real server: a bug report with
// the editor canvas as a saved PNG, the stored record, a tainted canvas, and the help page.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import react from "@vitejs/plugin-react";
import type { BrowserContext, Page } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startServer, type TestServer } from "../contract/harness";
import { rows, signedUp, type Person } from "../contract/projects-fixture";
import { launchChromium } from "../support/chromium";
import { serveDist } from "../support/serve-dist";

const ONE_PIXEL_PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==",
  "base64",
);

let outDir: string;
let profileDir: string;
let pageServer: Server;
let imageServer: Server;
let pageOrigin: string;
let imageUrl: string;
let backend: TestServer;
let reporter: Person;
let context: BrowserContext;
let page: Page;

beforeAll(async () => {
  outDir = mkdtempSync(join(tmpdir(), "nv-help-web-"));
  profileDir = mkdtempSync(join(tmpdir(), "nv-help-chromium-"));
  // The page's origin must be known before the backend starts, and the build needs the backend.
  writeFileSync(join(outDir, "index.html"), "");
  const served = await serveDist(outDir);
  pageServer = served.server;
  pageOrigin = served.origin;
  backend = await startServer({ env: { NORVANE_CORS_ORIGINS: pageOrigin } });
  reporter = await signedUp(backend, "reporter");
  const settings = { backendUrl: backend.apiUrl, publishableKey: backend.publishableKey, homepageOrigin: pageOrigin };
  await build({
    configFile: false,
    logLevel: "error",
    root: resolve(import.meta.dirname, "help-page"),
    plugins: [react()],
    define: { __NORVANE_SETTINGS__: JSON.stringify(settings) },
    build: { outDir, emptyOutDir: true, target: "es2022" },
  });
  // Another origin's image, sent without CORS, taints the canvas it is drawn on.
  imageServer = createServer((_request, response) => response.writeHead(200, { "content-type": "image/png" }).end(ONE_PIXEL_PNG));
  await new Promise<void>((done) => imageServer.listen(0, "127.0.0.1", done));
  imageUrl = `http://127.0.0.1:${(imageServer.address() as AddressInfo).port}/pixel.png`;

  context = await launchChromium(profileDir);
  page = context.pages()[0] ?? (await context.newPage());
  page.on("pageerror", (error) => console.error("page error:", error));
  await page.goto(`${pageOrigin}/`);
  await page.waitForFunction(() => document.title === "ready");
  await page.evaluate(([email, password]) => window.__nvHelp!.signIn(email!, password!), [reporter.email, "pass-word-1"]);
}, 180_000);

afterAll(async () => {
  await context?.close();
  await new Promise((done) => pageServer?.close(done));
  await new Promise((done) => imageServer?.close(done));
  await backend?.stop();
  for (const dir of [outDir, profileDir]) if (dir) rmSync(dir, { recursive: true, force: true });
});

async function openBugReport(): Promise<void> {
  await page.getByRole("button", { name: "도움말·의견" }).click();
  await page.getByRole("menuitem", { name: "버그 신고 (스크린샷)" }).click();
  await page.getByRole("dialog").waitFor();
}

describe("help and feedback in Chromium", () => {
  it("reports a bug with the editor canvas saved as norvane-bug.png and stores it under the user", async () => {
    await page.evaluate(() => window.__nvHelp!.drawCanvas(320, 200));
    await openBugReport();
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByText("이미지 저장").click()]);
    expect(download.suggestedFilename()).toBe("norvane-bug.png");
    const png = readFileSync((await download.path())!);
    expect(png.subarray(1, 4).toString()).toBe("PNG");
    expect([png.readUInt32BE(16), png.readUInt32BE(20)]).toEqual([320, 200]);

    await page.getByPlaceholder("한 줄 요약").fill("  확대하면 도면이 흐려집니다 ");
    await page.getByRole("button", { name: "보내기" }).click();
    await page.getByText("감사합니다!").waitFor();
    expect(await rows(backend, "select type, title, reporter, status from public.voc_entries")).toEqual([
      `bug\t확대하면 도면이 흐려집니다\t${reporter.id}\tnew`,
    ]);
    await page.getByRole("dialog").getByRole("button", { name: "보내기" }).click();
    expect(await page.getByRole("dialog").count()).toBe(0);
  });

  it("captures no screenshot from a canvas tainted by another origin", async () => {
    await page.evaluate((url) => window.__nvHelp!.drawCanvas(320, 200, url), imageUrl);
    await openBugReport();
    expect(await page.getByText("스크린샷").count()).toBe(0);
    await page.getByRole("button", { name: "취소" }).click();
  });

  it("opens the help page in a new window without an opener", async () => {
    await page.getByRole("button", { name: "도움말·의견" }).click();
    const [help] = await Promise.all([context.waitForEvent("page"), page.getByRole("menuitem", { name: "도움말" }).click()]);
    await help.waitForLoadState();
    expect(help.url()).toBe(`${pageOrigin}/help`);
    expect(await help.evaluate(() => window.opener)).toBeNull();
    await help.close();
  });
});
