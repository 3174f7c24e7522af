// The page canvas's frames against a plain painter, in the browser the benchmark drives.
import { createRoomMarkups, MARKUP_KINDS } from "./markups";
import { paintFrame } from "../../../web/editor/canvas/frame";
import { FrameLayers, type MarkupPainting } from "../../../web/editor/canvas/layers";
import { PageLevels } from "../../../web/editor/canvas/pageLevels";
import { fitView, renderScale, type ViewportState } from "../../../web/editor/canvas/view";
import { createSymbolImageCache } from "../../../web/editor/painter/symbols";
import { DEFAULT_THEME } from "../../../web/editor/painter/theme";
import { hitTestMarkups } from "../../../web/editor/tools/hitTest";
import type { Markup } from "../../../web/markups/markup";

// Inputs that do not change stay the same objects from frame to frame, as in the editor.
const NOBODY: never[] = [];
const NONE_SELECTED = new Set<string>();

const A1 = { width: 2384, height: 1684 };
const SIZE = { width: 1400, height: 900 };
const FRAMES = 100;

type Scenario = "fit" | "zoom4" | "pan" | "cursor" | "edit" | "zoomstep";
/** Scenarios whose frames each set the markup tiles painting again until all are ready. */
const SETTLING = new Set<Scenario>(["fit", "zoom4", "edit", "zoomstep"]);

function pageImage(ratio: number): ImageBitmap {
  const scale = renderScale(A1, ratio);
  const canvas = new OffscreenCanvas(Math.round(A1.width * scale), Math.round(A1.height * scale));
  const ctx = canvas.getContext("2d")!;
  ctx.fillStyle = "#fff";
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  ctx.strokeStyle = "#222";
  ctx.lineWidth = 2 * scale;
  for (let x = 0; x < A1.width; x += 60) ctx.strokeRect(x * scale, 40 * scale, 50 * scale, (A1.height - 80) * scale);
  return canvas.transferToImageBitmap();
}

/** Per-markup canvas calls, every markup every frame: what a first painter would do. */
function plainFrame(ctx: CanvasRenderingContext2D, image: ImageBitmap, markups: readonly Markup[], view: ViewportState): void {
  ctx.fillStyle = DEFAULT_THEME.canvasBg;
  ctx.fillRect(0, 0, SIZE.width, SIZE.height);
  ctx.drawImage(image, view.panX, view.panY, A1.width * view.zoom, A1.height * view.zoom);
  for (const m of markups) {
    ctx.save();
    ctx.strokeStyle = m.style.strokeColor ?? "#3B82F6";
    ctx.fillStyle = m.style.fillColor ?? "rgba(59,130,246,0.1)";
    ctx.lineWidth = m.style.strokeWidth ?? 1.5;
    ctx.beginPath();
    m.geometry.points.forEach((p, i) => {
      const x = p.x * view.zoom + view.panX;
      const y = p.y * view.zoom + view.panY;
      if (i === 0) ctx.moveTo(x, y);
      else ctx.lineTo(x, y);
    });
    if (m.geometry.type !== "line") ctx.closePath();
    if (m.geometry.type === "point") {
      const p = m.geometry.points[0]!;
      ctx.arc(p.x * view.zoom + view.panX, p.y * view.zoom + view.panY, 6, 0, Math.PI * 2);
    }
    ctx.fill();
    ctx.stroke();
    if (m.label) {
      ctx.fillStyle = "#1c1f22";
      ctx.font = "12px system-ui";
      const p = m.geometry.points[0]!;
      ctx.fillText(m.label, p.x * view.zoom + view.panX + 4, p.y * view.zoom + view.panY - 6);
    }
    ctx.restore();
  }
}

function quantiles(samples: number[]): { p50: number; p95: number } {
  const sorted = [...samples].sort((a, b) => a - b);
  return { p50: sorted[Math.floor(sorted.length * 0.5)]!, p95: sorted[Math.floor(sorted.length * 0.95)]! };
}

/** A markup nudged a little, as a drag moves it: a new object under the same id. */
function nudged(m: Markup, step: number): Markup {
  const dx = step % 2 ? 3 : -3;
  return { ...m, geometry: { ...m.geometry, points: m.geometry.points.map((p) => ({ x: p.x + dx, y: p.y + 1 })) } };
}

const nextFrame = () => new Promise<void>((done) => requestAnimationFrame(() => done()));

/** Main-thread tasks over 50 ms while `watch` is on. */
function longTasks() {
  const durations: number[] = [];
  const observer = new PerformanceObserver((list) => void durations.push(...list.getEntries().map((e) => e.duration)));
  let watching = false;
  return {
    start() {
      if (watching) return;
      watching = true;
      observer.observe({ type: "longtask" });
    },
    stop() {
      durations.push(...observer.takeRecords().map((e) => e.duration));
      observer.disconnect();
      return { count: durations.length, longest: Math.max(0, ...durations) };
    },
  };
}

/**
 * Main-thread frame times (a frame a display refresh), and for the settling scenarios the
 * time from the changing frame until every tile of the view was painted, and until the page
 * layer was too; with the tasks over 50 ms after the first paint.
 */
async function run(ratio: number, scenario: Scenario, plain: boolean, count = 5000, frames = FRAMES, painting: MarkupPainting = "workers", markups = createRoomMarkups(A1, count), pageStandIn = true) {
  const canvas = document.getElementById("view") as HTMLCanvasElement;
  canvas.width = SIZE.width * ratio;
  canvas.height = SIZE.height * ratio;
  const ctx = canvas.getContext("2d")!;
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  const image = pageImage(ratio);
  const levels = new PageLevels(image, renderScale(A1, ratio));
  const fit = fitView(SIZE, A1);
  const centred = (zoom: number): ViewportState => ({ zoom, panX: SIZE.width / 2 - (A1.width / 2) * zoom, panY: SIZE.height / 2 - (A1.height / 2) * zoom });
  const start: ViewportState = scenario === "zoom4" ? centred(fit.zoom * 4) : fit;
  const layers = new FrameLayers(painting);
  const symbols = createSymbolImageCache();
  const selected = new Set(markups.length > 10 ? [markups[10]!.id] : []);
  let shown = markups;
  const paint = (view: ViewportState, cursor: { x: number; y: number }) => {
    if (plain) return plainFrame(ctx, image, shown, view);
    paintFrame(ctx, {
      theme: DEFAULT_THEME,
      view,
      size: SIZE,
      ratio,
      pageSize: A1,
      pageImage: levels.imageFor(view.zoom * ratio),
      pageSource: pageStandIn ? levels : null,
      markups: shown,
      selectedIds: selected,
      participants: scenario === "cursor" ? [{ userId: "b", name: "김현장", color: "#e11d48", cursor }] : NOBODY,
      localUserId: "a",
      layers,
      symbols,
      repaint: () => {},
    });
  };
  const timed = async (view: ViewportState, cursor: { x: number; y: number }) => {
    await nextFrame();
    const t0 = performance.now();
    paint(view, cursor);
    ctx.getImageData(0, 0, 1, 1);
    return performance.now() - t0;
  };
  const tasks = longTasks();
  const times: number[] = [];
  const ready: number[] = [];
  const whole: number[] = [];
  for (let i = 0; i < frames + 5; i++) {
    const view = scenario === "pan" ? { ...start, panX: start.panX + 7 * i, panY: start.panY + 3 * i } : scenario === "zoomstep" ? centred(fit.zoom * (i % 2 ? 1.2 : 1)) : start;
    const cursor = { x: 300 + 9 * i, y: 400 + 4 * i };
    if (scenario === "fit" || scenario === "zoom4") layers.invalidate();
    if (scenario === "edit") shown = shown.map((m, k) => (k === (i * 37) % shown.length ? nudged(m, i) : m));
    const changed = performance.now();
    const frameTimes = [await timed(view, cursor)];
    // The first frames paint from nothing and let the workers start.
    if (i === 0) {
      // Measured once the workers have started and painted the tiles around the view.
      while (!layers.idle) await timed(view, cursor);
      // Watched from the next task on: the first paint's own task is not counted.
      await nextFrame();
      tasks.start();
    }
    // The markup tiles may be ready before the page layer, which paints a part a frame.
    let tilesAt = 0;
    if (SETTLING.has(scenario) && !plain)
      while (layers.pending) {
        if (!tilesAt && !layers.markups.pending) tilesAt = performance.now();
        frameTimes.push(await timed(view, cursor));
      }
    if (i < 5) continue;
    times.push(...frameTimes);
    if (SETTLING.has(scenario)) {
      const end = performance.now();
      ready.push((tilesAt || end) - changed);
      whole.push(end - changed);
    }
  }
  const long = tasks.stop();
  layers.close();
  levels.close();
  image.close();
  const settle = ready.length ? quantiles(ready) : { p50: 0, p95: 0 };
  const painted = whole.length ? quantiles(whole) : { p50: 0, p95: 0 };
  return { ...quantiles(times), readyP50: settle.p50, readyP95: settle.p95, paintedP95: painted.p95, longTasks: long.count, longestTask: long.longest };
}

/**
 * What each kind of markup adds to a full repaint at `scenario`: the p50 of frames with only
 * that kind's 625 markups, less the p50 of frames with none.
 */
async function kindCosts(ratio: number, scenario: Scenario) {
  const all = createRoomMarkups(A1, 5000);
  // Through the single layer: what a kind adds to a whole repaint, not to one tile.
  // The page painted whole each frame, with no earlier painting standing in.
  const bare = (await run(ratio, scenario, false, 0, 30, "single", undefined, false)).p50;
  const costs: Record<string, number> = { page: bare };
  for (const [k, kind] of MARKUP_KINDS.entries()) {
    costs[kind] = (await run(ratio, scenario, false, 0, 30, "single", all.filter((_, i) => i % MARKUP_KINDS.length === k), false)).p50 - bare;
  }
  return costs;
}

/**
 * Frames copied from the cached page layer and the markup tiles, after a zoom step (the page
 * layer painted a part a frame), a pan inside the margin and pans past it, and a zoom step with
 * the page painted at once (the frames while its tiles come in draw only those), against the
 * same frames painted straight.
 */
async function layersMatch(ratio: number) {
  const canvas = document.getElementById("view") as HTMLCanvasElement;
  canvas.width = SIZE.width * ratio;
  canvas.height = SIZE.height * ratio;
  const ctx = canvas.getContext("2d", { willReadFrequently: true })!;
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  const markups = createRoomMarkups(A1, 5000);
  const image = pageImage(ratio);
  const levels = new PageLevels(image, renderScale(A1, ratio));
  const fit = fitView(SIZE, A1);
  const zoom = fit.zoom * 4;
  let view: ViewportState = { zoom: zoom / 1.2, panX: -900.3, panY: -700.6 };
  const symbols = createSymbolImageCache();
  let standIn = true;
  const frame = (layers: FrameLayers) =>
    paintFrame(ctx, { theme: DEFAULT_THEME, view, size: SIZE, ratio, pageSize: A1, pageImage: levels.imageFor(view.zoom * ratio), pageSource: standIn ? levels : null, markups, selectedIds: NONE_SELECTED, participants: NOBODY, localUserId: "a", layers, symbols, repaint: () => {} });
  const cached = new FrameLayers("workers");
  const settle = async () => {
    frame(cached);
    while (cached.pending) {
      await nextFrame();
      frame(cached);
    }
  };
  await settle();
  // A second frame of the same view puts the page into its layer, which then stands in for the zoom step.
  await nextFrame();
  frame(cached);
  let differing = 0;
  for (const [dx, dy, scale, pageStandIn] of [[0, 0, 1, true], [40, -25, 1, true], [300, 170, 1, true], [-610, -20, 1, true], [5, 400, 1, true], [0, 0, 1 / 1.2, false]] as const) {
    view = { zoom: zoom * scale, panX: view.panX + dx, panY: view.panY + dy };
    standIn = pageStandIn;
    await settle();
    const copied = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
    // Painted straight, with no layer kept: the single-layer painter's first frame.
    const fresh = new FrameLayers("single");
    frame(fresh);
    fresh.close();
    const painted = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
    let count = 0;
    for (let i = 0; i < painted.length; i += 4) {
      if (Math.max(Math.abs(painted[i]! - copied[i]!), Math.abs(painted[i + 1]! - copied[i + 1]!), Math.abs(painted[i + 2]! - copied[i + 2]!)) > 24) count++;
    }
    differing = Math.max(differing, count);
  }
  cached.close();
  levels.close();
  image.close();
  return { differing, pixels: canvas.width * canvas.height };
}

function hitTest() {
  const markups = createRoomMarkups(A1, 5000);
  const times: number[] = [];
  let hits = 0;
  for (let i = 0; i < 2000; i++) {
    const point = { x: (i * 97) % A1.width, y: (i * 61) % A1.height };
    const t0 = performance.now();
    hits += hitTestMarkups(markups, point, 6 / 0.5, 0.5).length;
    times.push(performance.now() - t0);
  }
  return { ...quantiles(times), hits };
}

Object.assign(window, { canvasBench: { run, hitTest, layersMatch, kindCosts } });
document.title = "ready";
