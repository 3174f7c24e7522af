// Prints the frame of a balloon drag with 500 pins on an A1 sheet, zoomed until the canvas
// is at its pixel cap (device ratio 2), against a frame that only blits the page onto the
// canvas, in real Chromium: the main thread's work from the pointer event to the view's
// commit plus the frame's own rendering. Target: the drag frame's p95 at most 16 ms.
import { resolve } from "node:path";
import { openDocumentPage } from "../../tests/support/document-page";
import { MAX_CANVAS_PIXELS } from "../../web/survey/plan/PlanView";
import { finish, percentile, report } from "../support/measure";
import { busyDrawingBase64 } from "../support/drawings";

const A1 = { width: 1684, height: 2384 };
const PINS = 500;
const FRAMES = 120;
const TARGET_MS = 16;

type BenchWindow = {
  mount(pdf: string, pins: number): Promise<{ canvasPixels: number }>;
  settled(previous: number): Promise<{ canvasPixels: number; css: { width: number; height: number } }>;
  blitFrames(frames: number): Promise<number[]>;
  samples(): number[];
  sampleCount(): number;
};
const sorted = (values: number[]) => [...values].sort((a, b) => a - b);

const opened = await openDocumentPage(resolve(import.meta.dirname, "drag-page"), { chromium: { deviceScaleFactor: 2 } });
try {
  const { page } = opened;
  let pixels = (await page.evaluate(([pdf, pins]) => (window as unknown as BenchWindow).mount(pdf as string, pins as number), [await busyDrawingBase64(A1, 300), PINS] as const)).canvasPixels;
  let css = { width: 0, height: 0 };
  // Zoom in until the canvas no longer grows with the page: it is at its cap.
  while (pixels < MAX_CANVAS_PIXELS * 0.98) {
    await page.getByRole("button", { name: "확대" }).click();
    ({ canvasPixels: pixels, css } = await page.evaluate((p) => (window as unknown as BenchWindow).settled(p), pixels));
  }
  const canvas = await page.getByTestId("survey-plan-canvas").boundingBox();
  if (!canvas) throw new Error("the plan canvas is not shown");
  // The first pin's balloon, which the view gives drag handles.
  const start = { x: canvas.x + (0.04 + 0.012) * css.width, y: canvas.y + 0.04 * css.height };
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.evaluate(() => (window as unknown as BenchWindow).samples());
  for (let i = 1; i <= FRAMES; i++) {
    const before = await page.evaluate(() => (window as unknown as BenchWindow).sampleCount());
    await page.mouse.move(start.x + i * 1.5, start.y + (i % 20) * 1.5);
    await page.waitForFunction((n) => (window as unknown as BenchWindow).sampleCount() > n, before);
  }
  const drag = sorted(await page.evaluate(() => (window as unknown as BenchWindow).samples()));
  await page.mouse.up();
  const blit = sorted(await page.evaluate((n) => (window as unknown as BenchWindow).blitFrames(n), FRAMES));
  const dragP95 = percentile(drag, 0.95);
  const blitP95 = percentile(blit, 0.95);
  report(
    `balloon drag frame, ${PINS} pins on A1 at the canvas cap (${(pixels / 1e6).toFixed(1)} Mpx), p95 against ${TARGET_MS} ms`,
    dragP95 / TARGET_MS,
    "≤ 1×",
    dragP95 <= TARGET_MS,
    `drag p50 ${percentile(drag, 0.5).toFixed(1)} ms p95 ${dragP95.toFixed(1)} ms · page blit p50 ${percentile(blit, 0.5).toFixed(1)} ms p95 ${blitP95.toFixed(1)} ms · drag / blit p95 ${(dragP95 / blitP95).toFixed(2)}×`,
  );
} finally {
  await opened.close();
}
finish();
