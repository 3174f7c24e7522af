// The estimate flow in Chromium against the real AI proxy: analyse a drawn plan, apply the
// scale read from its title block, propose, accept and see the total; and the no-credential
// state of a server without OCR data. The page is served by the server, so it is the proxy's origin.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import react from "@vitejs/plugin-react";
import type { BrowserContext, Page } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { KO_DICTIONARY } from "../../web/text";
import { startServer, type TestServer } from "../contract/harness";
import { signedUp } from "../contract/projects-fixture";
import { planImage, type AxPlan } from "../support/axPlan";
import { launchChromium } from "../support/chromium";

const t = KO_DICTIONARY.ax1;
const ROOM = { label: "거실", x: 0, y: 0, w: 20000, h: 12000 };
const WALL_MM = 200;
const PLAN: AxPlan = { rooms: [ROOM], scale: 100, scaleText: "1:100", wallMm: WALL_MM };

const dist = mkdtempSync(join(tmpdir(), "nv-estimate-web-"));
const profile = mkdtempSync(join(tmpdir(), "nv-estimate-chromium-"));
const noTessdata = mkdtempSync(join(tmpdir(), "nv-estimate-no-tessdata-"));
let server: TestServer;
let unprovisioned: TestServer;
let browser: BrowserContext;
let plan: string;

async function open(on: TestServer): Promise<Page> {
  const person = await signedUp(on, "적산");
  const token = (await person.client.auth.getSession()).data.session!.access_token;
  const page = await browser.newPage();
  page.on("pageerror", (error) => console.error("page error:", error));
  await page.goto(`${on.webOrigin}/`);
  await page.waitForFunction(() => document.title === "ready");
  await page.evaluate(([jpeg, bearer]) => Object.assign(window, { estimatePlanJpeg: jpeg, estimateToken: bearer }), [plan, token] as const);
  return page;
}

beforeAll(async () => {
  await build({
    configFile: false,
    logLevel: "error",
    root: resolve(import.meta.dirname, "estimate-page"),
    plugins: [react()],
    build: { outDir: dist, emptyOutDir: true, target: "es2022" },
  });
  [server, unprovisioned] = await Promise.all([
    startServer({ env: { NORVANE_WEB_DIST: dist } }),
    startServer({ env: { NORVANE_WEB_DIST: dist, NORVANE_TESSDATA: noTessdata } }),
  ]);
  browser = await launchChromium(profile);
  plan = await planImage(PLAN, 2400);
}, 180_000);

afterAll(async () => {
  await browser?.close();
  await Promise.all([server?.stop(), unprovisioned?.stop()]);
  for (const dir of [dist, profile, noTessdata]) rmSync(dir, { recursive: true, force: true });
});

const paintedPixels = (page: Page) =>
  page.getByTestId("layer").evaluate((canvas: HTMLCanvasElement) => {
    const data = canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height).data;
    let count = 0;
    for (let i = 3; i < data.length; i += 4) if (data[i]! > 0) count++;
    return count;
  });

const squareMetres = (text: string | null) => Number((text ?? "").replace(/[^\d.]/g, ""));

describe("the estimate flow in Chromium", () => {
  it("shows the operator's setup steps when the proxy has no OCR data", async () => {
    const page = await open(unprovisioned);
    await page.getByRole("button", { name: t.idleBtn }).click();
    await page.getByText(t.needTokenTitle).waitFor();
    for (const step of [t.needTokenStep1, t.needTokenStep2, t.needTokenStep3]) await page.getByText(step).waitFor();
    await page.getByRole("button", { name: t.retry }).click();
    await page.getByText(t.needTokenTitle).waitFor();
    await page.close();
  });

  it("analyses, applies the read scale, proposes, accepts and totals the volume", async () => {
    const page = await open(server);
    await page.getByRole("button", { name: t.idleBtn }).click();
    await page.getByText(t.ambientTitle).waitFor({ timeout: 60_000 });
    await page.getByRole("button", { name: new RegExp(`^${t.scaleSuggest("1:100", 0).split("(")[0]!.trim()}`) }).click();
    await page.getByText(t.onCanvas).waitFor();
    expect(await paintedPixels(page)).toBeGreaterThan(1000);

    await page.getByRole("button", { name: t.propose }).click();
    // The slab is the building's outline, to the outer faces of its walls, measured at 1:100.
    await page.getByText(`${t.volProposed} · 바닥판 슬래브`).waitFor();
    const area = squareMetres(await page.locator("dd", { hasText: "㎡" }).textContent());
    const outline = ((ROOM.w + WALL_MM) * (ROOM.h + WALL_MM)) / 1e6;
    expect(Math.abs(area - outline) / outline).toBeLessThan(0.02);
    const volume = await page.getByText(/㎥$/).first().textContent();

    await page.getByRole("button", { name: t.accept }).click();
    await page.getByText(t.accepted).waitFor();
    const list = page.getByRole("region", { name: t.measurements });
    expect(await list.getByText(volume!).last().textContent()).toBe(volume);
    expect(await page.getByTestId("markups").textContent()).toMatch(/^바닥판 슬래브 · [\d,.]+ ㎡ · [\d,.]+ ㎥$/);
    await page.close();
  });
});
