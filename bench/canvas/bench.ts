// Page canvas frames in real Chromium: 5,000 and 20,000 mixed markups on an A1 sheet, canvas
// 1400 × 900 at device ratio 1 and 2, each frame ended by a 1-pixel read-back. "fit" and
// "zoom4" drop every cached layer first, as a theme change does; "edit" moves one markup a
// frame; "zoomstep" steps the zoom by 1.2 and back; these four go on framing until every
// markup tile of the view is painted. Pan and cursor frames may copy the layers. Prints the
// p50 and p95 of main-thread frame time against 16 ms, the single-layer painter's p50, the
// ratio to a plain painter, how many frames the tiles took, the hit test's p95, and first
// whether frames composed from the layers match frames painted straight; then what the page
// and each kind of markup add to a whole repaint.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { chromium } from "playwright-core";
import { build } from "vite";
import { serveDist } from "../../tests/support/serve-dist";

type Quantiles = { p50: number; p95: number };
interface Bench {
  run(ratio: number, scenario: string, plain: boolean, count: number, frames: number, tiled: boolean): Quantiles & { settleFrames: number; longestSettleMs: number };
  hitTest(): Quantiles & { hits: number };
  layersMatch(ratio: number): { differing: number; pixels: number };
  kindCosts(ratio: number, scenario: string): Record<string, number>;
}

const outDir = mkdtempSync(join(tmpdir(), "nv-canvas-bench-"));
let missed = false;
const fmt = (ms: number) => `${ms.toFixed(2)} ms`;

try {
  await build({ configFile: false, logLevel: "error", root: resolve(import.meta.dirname, "page"), build: { outDir, emptyOutDir: true, target: "es2022" } });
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
      const frames = count > 5000 ? 30 : 100;
      for (const scenario of ["fit", "zoom4", "pan", "cursor", "edit", "zoomstep"]) {
        const run = (plain: boolean, tiled: boolean) =>
          page.evaluate(([r, s, p, c, f, t]) => (window as unknown as { canvasBench: Bench }).canvasBench.run(r as number, s as string, p as boolean, c as number, f as number, t as boolean), [ratio, scenario, plain, count, frames, tiled]);
        const ours = await run(false, true);
        const single = await run(false, false);
        const needsRatio = scenario === "pan" || scenario === "cursor";
        const plain = needsRatio ? await run(true, false) : null;
        const ratioToPlain = plain ? plain.p50 / ours.p50 : 0;
        const settling = !needsRatio;
        // One frame a display refresh: what the wait for the last tile is at 60 Hz.
        const readyMs = (ours.settleFrames * 1000) / 60;
        const readyOk = scenario !== "zoomstep" || count > 5000 || readyMs <= 250;
        const ok = ours.p95 <= 16 && (!needsRatio || ratioToPlain >= 4) && readyOk;
        if (!ok) missed = true;
        console.log(
          [
            `dpr ${ratio} ${String(count).padStart(5)} ${scenario.padEnd(8)} p50 ${fmt(ours.p50)} p95 ${fmt(ours.p95)} (target 16 ms)`,
            `single layer p50 ${fmt(single.p50)} p95 ${fmt(single.p95)}`,
            ...(plain ? [`${ratioToPlain.toFixed(2)}× plain (target 4×)`] : []),
            ...(settling ? [`all tiles after ${ours.settleFrames} frames ≈ ${readyMs.toFixed(0)} ms at 60 Hz, ${fmt(ours.longestSettleMs)} painting${scenario === "zoomstep" && count <= 5000 ? " (target 250 ms)" : ""}`] : []),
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
