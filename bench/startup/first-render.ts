// The first shell render of several builds in real Chromium, loaded alternately in one run,
// each load in a fresh context (nothing cached, no stored preferences).
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { serveDist } from "../../tests/support/serve-dist";

export interface RenderedBuild {
  label: string;
  dir: string;
  times: number[];
}

async function firstRender(page: Page, origin: string): Promise<number> {
  await page.goto(origin + "/", { waitUntil: "commit" });
  await page.waitForFunction(() => (window as unknown as { firstRenderAt?: number }).firstRenderAt !== undefined, undefined, { timeout: 60_000 });
  return page.evaluate(() => (window as unknown as { firstRenderAt: number }).firstRenderAt);
}

/** Fills each build's `times` with `loads` first-render times; `prepare` may add scripts to a fresh context. */
export async function timeFirstRenders(builds: RenderedBuild[], loads: number, prepare: (context: BrowserContext) => Promise<unknown> = async () => undefined): Promise<void> {
  const served = await Promise.all(builds.map((b) => serveDist(b.dir)));
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking"] });
  try {
    for (let i = 0; i < loads; i++) {
      const order = builds.map((b, n) => [b, served[n]!.origin] as const);
      for (const [b, origin] of i % 2 === 0 ? order : order.reverse()) {
        const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
        await context.addInitScript(() => {
          new MutationObserver((_records, observer) => {
            const root = document.getElementById("root");
            // The entry document's splash is there before any script: the shell replaces it.
            if (root && root.childElementCount > 0 && !root.querySelector("[data-splash]")) {
              (window as unknown as { firstRenderAt: number }).firstRenderAt = performance.now();
              observer.disconnect();
            }
          }).observe(document, { childList: true, subtree: true });
        });
        await prepare(context);
        b.times.push(await firstRender(await context.newPage(), origin));
        await context.close();
      }
    }
  } finally {
    await browser.close();
    for (const { server } of served) server.close();
  }
}

export const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
