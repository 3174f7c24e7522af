// Page canvas frames in real Chromium: 5,000 and 20,000 mixed markups on an A1 sheet, canvas
// 1400 × 900 at device ratio 1 and 2, a frame a display refresh, each ended by a 1-pixel
// read-back. "fit" and "zoom4" drop every cached layer first, as a theme change does; "edit"
// moves one markup a change; "zoomstep" steps the zoom by 1.2 and back; these four go on
// framing until every markup tile of the view and the page layer are painted. Pan and cursor frames may copy the
// layers. Prints the p50 and p95 of main-thread frame time against 16 ms with the tile
// workers, with the tiles painted on the page and with the single layer, the ratio to a plain
// painter, the time until all tiles of the view are ready (and the page layer too, which a
// change paints a part a frame while its last painting stands in), the tasks over 50 ms after the
// first paint, the hit test's p95, and first whether frames composed from the layers match
// frames painted straight; then what the page and each kind of markup add to a whole repaint.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { chromium } from "playwright-core";
import { build } from "vite";
import { serveDist } from "../../tests/support/serve-dist";

type Quantiles = { p50: number; p95: number };
type Painting = "workers" | "tiles" | "single";
type Run = Quantiles & { readyP50: number; readyP95: number; paintedP95: number; longTasks: number; longestTask: number };
interface Bench {
  run(ratio: number, scenario: string, plain: boolean, count: number, frames: number, painting: Painting): Promise<Run>;
  hitTest(): Quantiles & { hits: number };
  layersMatch(ratio: number): Promise<{ differing: number; pixels: number }>;
  kindCosts(ratio: number, scenario: string): Promise<Record<string, number>>;
}

const outDir = mkdtempSync(join(tmpdir(), "nv-canvas-bench-"));
let missed = false;
const fmt = (ms: number) => `${ms.toFixed(2)} ms`;

try {
  await build({ configFile: false, logLevel: "error", root: resolve(import.meta.dirname, "page"), worker: { format: "es" }, build: { outDir, emptyOutDir: true, target: "es2022" } });
  const { server, origin } = await serveDist(outDir);
  for (const ratio of [1, 2]) {
    const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking"] });
    const page = await browser.newPage({ viewport: { width: 1400, height: 900 }, deviceScaleFactor: ratio });
    await page.goto(origin + "/");
    await page.waitForFunction(() => document.title === "ready");
    const match = await page.evaluate((r) => (window as unknown as { canvasBench: Bench }).canvasBench.layersMatch(r), ratio);
    // Whole-pixel placement leaves copied frames identical to fresh ones but for stray edge pixels.
    const matchOk = match.differing <= match.pixels * 0.0005;
    if (!matchOk) missed = true;
    console.log(`dpr ${ratio} frames copied from the layers against fresh ones: ${match.differing} of ${match.pixels} px differ ${matchOk ? "ok" : "MISSED"}`);
    for (const count of [5000, 20000]) {
      const frames = count > 5000 ? 24 : 60;
      for (const scenario of ["fit", "zoom4", "pan", "cursor", "edit", "zoomstep"]) {
        const run = (plain: boolean, painting: Painting, n = frames) =>
          page.evaluate(([r, s, p, c, f, t]) => (window as unknown as { canvasBench: Bench }).canvasBench.run(r as number, s as string, p as boolean, c as number, f as number, t as Painting), [ratio, scenario, plain, count, n, painting] as const);
        const ours = await run(false, "workers");
        const onPage = await run(false, "tiles");
        const single = await run(false, "single", Math.min(frames, 20));
        const needsRatio = scenario === "pan" || scenario === "cursor";
        const plain = needsRatio ? await run(true, "single") : null;
        const ratioToPlain = plain ? plain.p50 / ours.p50 : 0;
        const readyTarget = scenario === "zoomstep" && count <= 5000;
        const readyOk = !readyTarget || ours.readyP95 <= 250;
        const ok = ours.p95 <= 16 && (!needsRatio || ratioToPlain >= 4) && readyOk;
        if (!ok) missed = true;
        console.log(
          [
            `dpr ${ratio} ${String(count).padStart(5)} ${scenario.padEnd(8)} p50 ${fmt(ours.p50)} p95 ${fmt(ours.p95)} (target 16 ms)`,
            `tiles on the page p50 ${fmt(onPage.p50)} p95 ${fmt(onPage.p95)}`,
            `single layer p50 ${fmt(single.p50)} p95 ${fmt(single.p95)}`,
            ...(plain ? [`${ratioToPlain.toFixed(2)}× plain (target 4×)`] : []),
            ...(needsRatio ? [] : [`all tiles ready p50 ${fmt(ours.readyP50)} p95 ${fmt(ours.readyP95)}${readyTarget ? " (target 250 ms)" : ""} (on the page p95 ${fmt(onPage.readyP95)}) · page layer too p95 ${fmt(ours.paintedP95)}`]),
            `tasks over 50 ms after the first paint: ${ours.longTasks}, longest ${fmt(ours.longestTask)} (on the page ${onPage.longTasks}, ${fmt(onPage.longestTask)})`,
          ].join(" · ") + ` ${ok ? "ok" : "MISSED"}`,
        );
      }
    }
    for (const scenario of ["fit", "zoom4"]) {
      const costs = await page.evaluate(([r, s]) => (window as unknown as { canvasBench: Bench }).canvasBench.kindCosts(r as number, s as string), [ratio, scenario]);
      console.log(`dpr ${ratio} ${scenario.padEnd(6)} p50 by part: ${Object.entries(costs).map(([part, ms]) => `${part} ${ms.toFixed(1)}`).join(" · ")} ms`);
    }
    if (ratio === 1) {
      const hits = await page.evaluate(() => (window as unknown as { canvasBench: Bench }).canvasBench.hitTest());
      const ok = hits.p95 <= 1;
      if (!ok) missed = true;
      console.log(`hitTestMarkups over 2,000 points: p50 ${fmt(hits.p50)} p95 ${fmt(hits.p95)} (target 1 ms) ${ok ? "ok" : "MISSED"}`);
    }
    await browser.close();
  }
  server.close();
} finally {
  rmSync(outDir, { recursive: true, force: true });
}
process.exit(missed ? 1 : 0);
