// Benchmarks of the region engine and of snapping. Prints each measurement with its
// ratio against the target; exits 1 when a target is missed.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { PDFiumLibrary } from "@hyzyla/pdfium";
import type { Markup, Point } from "../../web/markups/markup";
import { testMarkup } from "../../web/markups/testMarkup";
import { BAND_PIXELS, detectRegionPolygon, fillPixelCap, RegionEngine, type PageImageBuffer } from "../../web/editor/region/regionEngine";
import { snapToContent } from "../../web/editor/snap/contentSnap";
import { snapPoint, VERTEX_SNAP_RADIUS } from "../../web/editor/snap/snapPoint";
import { A1_LANDSCAPE, planPdf, roomCentre, WALL_PT, type PlanRoom } from "../../tests/support/planPdf";
import { bestMs, finish, percentile, report } from "../support/measure";

const fmt = (ms: number): string => `${ms.toFixed(ms < 1 ? 3 : 1)} ms`;

/** The straightforward fill a first version would write: RGBA in, luminance per test, a byte mask. */
function plainScanlineFill(rgba: Uint8Array, width: number, height: number, seed: Point, threshold: number, cap: number): number {
  const passable = (i: number): boolean =>
    rgba[i * 4 + 3]! >= 8 && 0.299 * rgba[i * 4]! + 0.587 * rgba[i * 4 + 1]! + 0.114 * rgba[i * 4 + 2]! > threshold;
  const filled = new Uint8Array(width * height);
  const stack = [Math.round(seed.y) * width + Math.round(seed.x)];
  let count = 0;
  while (stack.length) {
    const at = stack.pop()!;
    if (filled[at] || !passable(at)) continue;
    const y = Math.floor(at / width);
    let left = at % width;
    let right = left;
    while (left > 0 && !filled[y * width + left - 1] && passable(y * width + left - 1)) left--;
    while (right < width - 1 && !filled[y * width + right + 1] && passable(y * width + right + 1)) right++;
    if (left === 0 || right === width - 1 || y === 0 || y === height - 1) return -1;
    for (let x = left; x <= right; x++) filled[y * width + x] = 1;
    count += right - left + 1;
    if (count >= cap) return -1;
    for (const ny of [y - 1, y + 1]) {
      let run = false;
      for (let x = left; x <= right; x++) {
        const i = ny * width + x;
        const open = !filled[i] && passable(i);
        if (open && !run) stack.push(i);
        run = open;
      }
    }
  }
  return count;
}

// Rooms for one page: one just under the fill cap at scale 2 (3.9 M px), one small, one with a door.
const bigRoom: PlanRoom = { x: 200, y: 200, w: 1100, h: 890 };
const smallRoom: PlanRoom = { x: 1500, y: 200, w: 200, h: 160 };
const doorRoom: PlanRoom = { x: 1500, y: 600, w: 400, h: 300, doorGap: 60 };
const rooms = [bigRoom, smallRoom, doorRoom];

/** PDFium straight from its package: outside Vite the engine's font set-up cannot reach the loader's file system. */
async function renderPlan(scale: number): Promise<{ rgba: Uint8Array; width: number; height: number; renderMs: number }> {
  const require = createRequire(import.meta.url);
  const wasmBinary = readFileSync(require.resolve("@hyzyla/pdfium/pdfium.wasm")).buffer as ArrayBuffer;
  const library = await PDFiumLibrary.init({ wasmBinary });
  const doc = await library.loadDocument(await planPdf(rooms, 400));
  try {
    const width = Math.round(A1_LANDSCAPE.width * scale);
    const height = Math.round(A1_LANDSCAPE.height * scale);
    const start = performance.now();
    const bitmap = await doc.getPage(0).render({ scale: 1, width, height, render: "bitmap", colorSpace: "BGRA" });
    const renderMs = performance.now() - start;
    return { rgba: bitmap.data.slice(), width: bitmap.width, height: bitmap.height, renderMs };
  } finally {
    doc.destroy();
    library.destroy();
  }
}

/** Bands of about a megapixel, one per frame, as the canvas feeds them. */
function buildPageImage(engine: RegionEngine, rgba: Uint8Array, width: number, height: number) {
  const image = engine.createPageImage(width, height);
  const rows = Math.max(1, Math.floor(BAND_PIXELS / width));
  const bands: number[] = [];
  const start = performance.now();
  for (let y = 0; y < height; y += rows) {
    const count = Math.min(rows, height - y);
    const bandStart = performance.now();
    image.writeBand(rgba.subarray(y * width * 4, (y + count) * width * 4), y, count);
    bands.push(performance.now() - bandStart);
  }
  image.finish();
  const firstMs = bands[0]!;
  bands.sort((a, b) => a - b);
  return { image, totalMs: performance.now() - start, longestMs: bands.at(-1)!, medianMs: percentile(bands, 0.5), firstMs, rows };
}

/** The page's first band in fresh processes (median of three), cold and after the page-open warm-up. */
function firstBandBench(rgba: Uint8Array, width: number, height: number, label: string): void {
  const rows = Math.max(1, Math.floor(BAND_PIXELS / width));
  const dir = mkdtempSync(join(tmpdir(), "nv-region-band-"));
  try {
    const file = join(dir, "band.rgba");
    writeFileSync(file, rgba.subarray(0, rows * width * 4));
    const median = (mode: string) => {
      const runs = Array.from({ length: 3 }, () =>
        Number(execFileSync(process.execPath, [...process.execArgv, join(import.meta.dirname, "firstBand.ts"), file, `${width}`, `${height}`, `${rows}`, mode], { encoding: "utf8" })),
      );
      return percentile(runs.sort((a, b) => a - b), 0.5);
    };
    const cold = median("cold");
    const warm = median("warm");
    report(`First band of a page after the warm-up / 8 ms, ${label}`, warm / 8, "≤ 1", warm <= 8, `fresh engine: warmed ${fmt(warm)}, cold ${fmt(cold)}`);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

async function fillBench(scale: number): Promise<PageImageBuffer> {
  const { rgba, width, height, renderMs } = await renderPlan(scale);
  const engine = await RegionEngine.create();
  const { image, totalMs, longestMs, medianMs, firstMs, rows } = buildPageImage(engine, rgba, width, height);
  const label = `scale ${scale} (${((width * height) / 1e6).toFixed(1)} Mpx)`;
  report(`Page image build / render, ${label}`, totalMs / renderMs, "≤ 0.5", totalMs / renderMs <= 0.5,
    `build ${fmt(totalMs)}, render ${fmt(renderMs)}`);
  report(`Longest band / 8 ms, ${label}`, longestMs / 8, "≤ 1", longestMs <= 8, `${rows} rows a band, longest ${fmt(longestMs)}, first ${fmt(firstMs)}, median ${fmt(medianMs)}`);
  if (scale === 2) firstBandBench(rgba, width, height, label);

  const cap = fillPixelCap(scale);
  const clicks: [string, Point][] = [
    ["a room near the cap", roomCentre(bigRoom)],
    ["a small room", roomCentre(smallRoom)],
    ["an escaping click", roomCentre(doorRoom)],
  ];
  for (const [name, page] of clicks) {
    const seed = { x: page.x * scale, y: page.y * scale };
    let filled = 0;
    const wasmMs = await bestMs(5, () => {
      filled = detectRegionPolygon(image, seed, { threshold: 128, simplifyEpsilon: Math.max(1.5, scale), maxPixels: cap }).filledPixels;
    });
    const plainMs = await bestMs(3, () => plainScanlineFill(rgba, width, height, seed, 128, cap));
    report(`Fill of ${name}, ${label}: plain TypeScript / WebAssembly`, plainMs / wasmMs, "≥ 3", plainMs / wasmMs >= 3,
      `wasm ${fmt(wasmMs)} (${(filled / 1e6).toFixed(2)} M px), TypeScript ${fmt(plainMs)}`);
  }
  return image;
}

/** 5,000 polylines of 23 vertices spread over the sheet: about 115,000 vertices. */
function pageMarkups(): Markup[] {
  let seed = 7;
  const random = (): number => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  return Array.from({ length: 5000 }, (_, i) => {
    const x0 = random() * (A1_LANDSCAPE.width - 100);
    const y0 = random() * (A1_LANDSCAPE.height - 100);
    const points = Array.from({ length: 23 }, (_, k) => ({ x: x0 + (k % 5) * 20 + random() * 4, y: y0 + Math.floor(k / 5) * 20 }));
    return testMarkup({ id: `m${i}`, type: "polyline", geometry: { type: "line", points } });
  });
}

function snapBench(image: PageImageBuffer, scale: number): void {
  const markups = pageMarkups();
  const zoom = 0.5;
  const pdfToScreen = (p: Point): Point => ({ x: p.x * zoom, y: p.y * zoom });
  const screenToPdf = (p: Point): Point => ({ x: p.x / zoom, y: p.y / zoom });
  const content = { image, scale, threshold: 128 };
  let seed = 11;
  const random = (): number => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const pointers = Array.from({ length: 2000 }, () => ({ x: random() * A1_LANDSCAPE.width * zoom, y: random() * A1_LANDSCAPE.height * zoom }));

  // The plain scan: every vertex to the screen on every query, then the same content snap.
  const plainScan = (p: Point): Point | null => {
    let best: Point | null = null;
    let bestDistance = VERTEX_SNAP_RADIUS ** 2;
    for (const markup of markups) {
      for (const v of markup.geometry.points) {
        const s = pdfToScreen(v);
        const d = (s.x - p.x) ** 2 + (s.y - p.y) ** 2;
        if (d <= bestDistance) {
          bestDistance = d;
          best = s;
        }
      }
    }
    if (best) return best;
    const page = screenToPdf(p);
    const found = snapToContent(image, { x: page.x * scale, y: page.y * scale }, { scale, threshold: 128 });
    return found ? pdfToScreen(found.point) : null;
  };

  snapPoint(pointers[0]!, { annotations: markups, pdfToScreen, screenToPdf, content });
  const times = (run: (p: Point) => unknown): number[] =>
    pointers
      .map((p) => {
        const start = performance.now();
        run(p);
        return performance.now() - start;
      })
      .sort((a, b) => a - b);
  const fast = times((p) => snapPoint(p, { annotations: markups, pdfToScreen, screenToPdf, content }));
  const plain = times(plainScan);
  const vertices = markups.reduce((n, m) => n + m.geometry.points.length, 0);
  const p95 = percentile(fast, 0.95);
  report("snapPoint p95 / 0.25 ms", p95 / 0.25, "≤ 1", p95 <= 0.25,
    `${markups.length} markups, ${vertices} vertices, content snap on: p50 ${fmt(percentile(fast, 0.5))}, p95 ${fmt(p95)}`);
  const ratio = percentile(plain, 0.95) / p95;
  report("snapPoint p95: plain scan / indexed", ratio, "≥ 4", ratio >= 4,
    `plain p50 ${fmt(percentile(plain, 0.5))}, p95 ${fmt(percentile(plain, 0.95))}`);
}

console.log(`Walls ${WALL_PT} pt on an A1 sheet (${A1_LANDSCAPE.width} × ${A1_LANDSCAPE.height} pt)`);
const imageAt2 = await fillBench(2);
snapBench(imageAt2, 2);
await fillBench(3.99);
finish();
