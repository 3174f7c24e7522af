// The markup tiles against a fresh full paint: each case paints a sheet through the tiles
// (painted by the tile workers, by workers that throw or by ones that never start), changes
// the markups or the view, lets the tiles settle frame by frame and compares the composed
// frame with the same frame painted straight, pixel for pixel.
import "../../../web/app/namespaces";
import { createRoomMarkups } from "../../../bench/canvas/page/markups";
import { paintFrame } from "../../../web/editor/canvas/frame";
import { FrameLayers } from "../../../web/editor/canvas/layers";
import { newTileWorker } from "../../../web/editor/canvas/tilePool";
import { tileSide } from "../../../web/editor/canvas/tiles";
import type { ViewportState } from "../../../web/editor/canvas/view";
import { createSymbolImageCache, symbolImage, symbolOf, type SymbolImageCache } from "../../../web/editor/painter/symbols";
import { DEFAULT_THEME } from "../../../web/editor/painter/theme";
import type { Markup } from "../../../web/markups/markup";
import { rectPoints, testMarkup } from "../../../web/markups/testMarkup";

const A1 = { width: 2384, height: 1684 };
const SIZE = { width: 900, height: 600 };

type Step = { markups: readonly Markup[]; view: ViewportState };

/** Page units from a device position on the tile grid at this zoom and ratio. */
const unit = (zoom: number, ratio: number) => (devicePx: number) => devicePx / (zoom * ratio);

function cases(ratio: number): Record<string, [Step, Step]> {
  const zoom = 0.6;
  const view: ViewportState = { zoom, panX: -120.5, panY: -80 };
  const at = unit(zoom, ratio);
  const TILE_PX = tileSide(ratio);
  const room = createRoomMarkups(A1, 1500);
  // Filled and thick, so a tile left unpainted after a change shows in thousands of pixels.
  const style = { strokeColor: "#e11d48", strokeWidth: 8, fillColor: "#1c1f22", fillOpacity: 1 };
  const mark = (id: string, fields: Partial<Markup>) => testMarkup({ id, pageIndex: 0, style, ...fields });
  const under = mark("under", { geometry: { type: "rect", points: rectPoints(at(TILE_PX * 1.1), at(TILE_PX * 1.1), at(100), at(80)) }, style: { ...style, fillColor: "#2563eb" } });
  const inside = mark("inside", { geometry: { type: "rect", points: rectPoints(at(TILE_PX * 1.15), at(TILE_PX * 1.15), at(90), at(60)) } });
  const edge = mark("edge", { type: "line", label: "경계", geometry: { type: "line", points: [{ x: at(TILE_PX * 2 - 50), y: at(TILE_PX * 1.05) }, { x: at(TILE_PX * 2 + 60), y: at(TILE_PX * 1.05 + 20) }] } });
  const base = [...room, under, inside, edge];
  const replace = (list: readonly Markup[], next: Markup) => list.map((m) => (m.id === next.id ? next : m));
  const before = { markups: base, view };
  return {
    "an edit inside one tile": [before, { markups: replace(base, { ...inside, style: { ...style, fillColor: "#f59e0b" } }), view }],
    "an edit across a tile edge": [before, { markups: replace(base, { ...edge, geometry: { type: "line", points: [{ x: at(TILE_PX * 2 - 70), y: at(TILE_PX * 1.05 + 9) }, { x: at(TILE_PX * 2 + 40), y: at(TILE_PX * 1.05 - 30) }] } }), view }],
    "a move from one tile to another": [before, { markups: replace(base, { ...inside, geometry: { type: "rect", points: rectPoints(at(TILE_PX * 0.3), at(TILE_PX * 0.2), at(90), at(60)) } }), view }],
    "a style change that grows the reach": [before, { markups: replace(base, { ...inside, label: "배관 간섭 확인 필요 — 기계실 상부 덕트", style: { ...style, strokeWidth: 30, fontSize: 18 } }), view }],
    "a markup added and one deleted": [before, { markups: [...base.filter((m) => m.id !== "ann_7"), mark("added", { type: "cloud", geometry: { type: "polygon", points: rectPoints(at(TILE_PX - 40), at(TILE_PX - 30), at(90), at(60)) } })], view }],
    "a layer hidden": [before, { markups: base.filter((_, i) => i % 5 !== 1), view }],
    "a markup brought to front": [before, { markups: [...base.filter((m) => m !== under), under], view }],
    "a symbol stamp added": [before, { markups: [...base, ...symbolStamps(at, TILE_PX)], view }],
    "a zoom step": [before, { markups: base, view: { zoom: zoom * 1.2, panX: -300, panY: -210.5 } }],
    "a pan past the shown tiles": [before, { markups: base, view: { zoom, panX: -720, panY: -455 } }],
  };
}

/** A symbol stamp across a tile edge, drawn from the SVG on the page and from a bitmap in the workers. */
function symbolStamps(at: (devicePx: number) => number, tilePx: number): Markup[] {
  const svgBody = '<circle cx="50" cy="50" r="40" fill="none" stroke="currentColor" stroke-width="8"/><path d="M20 50 H80 M50 20 V80" stroke="currentColor" stroke-width="6"/>';
  return [1.9].map((where, n) =>
    testMarkup({ id: `stamp_${n}`, pageIndex: 0, type: "rect", label: "기둥", geometry: { type: "rect", points: rectPoints(at(tilePx * where), at(tilePx * 0.4), at(70), at(70)) }, payload: { kind: "ks-symbol", symbolId: "column", svgBody } }),
  );
}

/** The symbol's image, loaded before any case paints it, as a fresh paint needs it at once. */
async function loadedSymbols(): Promise<SymbolImageCache> {
  const symbols = createSymbolImageCache();
  const stamp = symbolOf(symbolStamps((px) => px, 256)[0]!)!;
  await new Promise<void>((done) => {
    if (symbolImage(symbols, stamp.key, stamp.svgBody, DEFAULT_THEME.paperInk, done)) done();
  });
  return symbols;
}

let symbols: SymbolImageCache;
// The same objects every frame, as in the editor: frames while tiles come in then draw only those tiles.
const NOBODY: never[] = [];
const NONE_SELECTED = new Set<string>();

function frameOf(ctx: CanvasRenderingContext2D, layers: FrameLayers, step: Step, ratio: number): void {
  paintFrame(ctx, {
    theme: DEFAULT_THEME,
    view: step.view,
    size: SIZE,
    ratio,
    pageSize: A1,
    pageImage: null,
    markups: step.markups,
    selectedIds: NONE_SELECTED,
    participants: NOBODY,
    layers,
    symbols,
    // A symbol bitmap reaching the workers repaints the tiles, as the canvas does.
    repaint: () => layers.invalidateMarkups(),
  });
}

const nextFrame = () => new Promise<void>((done) => requestAnimationFrame(() => done()));
/** A frame a display refresh for a minute and more: far past what settling takes. */
const FRAME_CAP = 5000;

/** A worker that starts and then throws on every tile it is asked for. */
const brokenWorker = () =>
  new Worker(URL.createObjectURL(new Blob(['onmessage = (e) => { if (e.data.type === "tile") throw new Error("painter broke"); }; postMessage({ type: "ready" });'], { type: "text/javascript" })));

/** A worker whose script is not there: it fails before it starts. */
const missingWorker = () => new Worker("/no-such-tile-worker.js", { type: "module" });

type CaseResult = { differing: number; frames: number; inked: number };

/**
 * Per case: the pixels the settled tiled frame differs in from a fresh full paint, the frames
 * it took, and its inked pixels; with the tiles the workers sent and the warnings logged.
 */
async function compare(ratio: number, workers: "working" | "throwing" | "missing", only?: readonly string[]): Promise<{ results: Record<string, CaseResult>; fromWorkers: number; warnings: number }> {
  const canvas = document.getElementById("view") as HTMLCanvasElement;
  canvas.width = SIZE.width * ratio;
  canvas.height = SIZE.height * ratio;
  const ctx = canvas.getContext("2d", { willReadFrequently: true })!;
  const pixels = () => {
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    const data = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    return data;
  };
  let fromWorkers = 0;
  const counted = () => {
    const worker = newTileWorker();
    worker.addEventListener("message", (e: MessageEvent<{ type: string }>) => void (e.data.type === "tile" && fromWorkers++));
    return worker;
  };
  let warnings = 0;
  const warn = console.warn;
  console.warn = (...args: unknown[]) => {
    if (String(args[0]).includes("tile worker")) warnings++;
    warn(...args);
  };
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  symbols ??= await loadedSymbols();
  const results: Record<string, CaseResult> = {};
  try {
    for (const [name, [before, after]] of Object.entries(cases(ratio))) {
      if (only && !only.includes(name)) continue;
      const tiled = new FrameLayers("workers", { working: counted, throwing: brokenWorker, missing: missingWorker }[workers]);
      frameOf(ctx, tiled, before, ratio);
      let frames = 0;
      for (;;) {
        frameOf(ctx, tiled, after, ratio);
        if (!tiled.pending || ++frames >= FRAME_CAP) break;
        await nextFrame();
      }
      const composed = pixels();
      tiled.close();
      const fresh = new FrameLayers("single");
      frameOf(ctx, fresh, after, ratio);
      fresh.close();
      const painted = pixels();
      let differing = 0;
      let inked = 0;
      for (let i = 0; i < painted.length; i += 4) {
        // As the benchmark counts: whole-pixel placement leaves only stray edge pixels apart.
        if (Math.max(Math.abs(painted[i]! - composed[i]!), Math.abs(painted[i + 1]! - composed[i + 1]!), Math.abs(painted[i + 2]! - composed[i + 2]!)) > 24) differing++;
        if (painted[i]! < 200 || painted[i + 2]! < 200) inked++;
      }
      results[name] = { differing, frames, inked };
    }
  } finally {
    console.warn = warn;
  }
  return { results, fromWorkers, warnings };
}

Object.assign(window, { canvasTiles: { compare } });
document.title = "ready";
