// The local-only editor inside the desktop window: a marked PDF through the native open dialog,
// its markups painted by whichever markup painter the web view's engine gets, a rectangle drawn
// with real key and pointer input, Ctrl+S through the native save dialog.
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { PDFDocument } from "pdf-lib";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Markup } from "../../web/markups/markup";
import { readMarkupData, writeMarkupData } from "../../web/markups/pdf/markupData";
import { rectPoints, testMarkup } from "../../web/markups/testMarkup";
import { DesktopHarness, sleep, stop, waitFor } from "../support/desktop-window";
import { editorSheetPdf, fitScreenPoint } from "../support/editorSheet";

const h = new DesktopHarness();
beforeAll(() => h.start());
afterEach(() => h.closeWindows());
afterAll(() => h.finish());

// Markups already on the sheet, away from where the rectangle is drawn; the callout's text is
// in the web font a tile worker loads for itself.
const MARKED: Markup[] = [
  testMarkup({ id: "ann_red_box", style: { strokeColor: "#ef4444", strokeWidth: 2 }, geometry: { type: "rect", points: rectPoints(60, 160, 80, 50) } }),
  testMarkup({
    id: "ann_callout",
    type: "callout",
    label: "배관 간섭 확인 필요",
    style: { strokeColor: "#2563eb", strokeWidth: 1.5, fontFamily: "nanum", fontSize: 12 },
    geometry: { type: "polygon", points: [{ x: 400, y: 230 }, { x: 420, y: 190 }, { x: 520, y: 215 }] },
  }),
  testMarkup({ id: "ann_green_line", type: "line", style: { strokeColor: "#0e9f6e", strokeWidth: 2 }, geometry: { type: "line", points: [{ x: 80, y: 480 }, { x: 180, y: 520 }] } }),
];
/** Each markup's box on the sheet, the callout's by its leader and text. */
const MARKED_BOXES = [
  { left: 60, top: 160, right: 140, bottom: 210 },
  { left: 400, top: 190, right: 520, bottom: 230 },
  { left: 80, top: 480, right: 180, bottom: 520 },
];
/** The side of the squares the script reports markup colour in, CSS px. */
const CELL = 16;

// Opens the file through the editor's own button and waits for the sheet and its markups to be
// painted: the canvases over the editor's hold still and show markup colour. Reports the canvas,
// the squares of it showing markup colour, which tile workers ran and what they said, and
// every warning logged meanwhile.
const OPEN_SHEET = `
  const until = async (probe, ms = 60000) => {
    const end = Date.now() + ms;
    for (;;) {
      const value = await probe();
      if (value) return value;
      if (Date.now() > end) throw new Error("timed out: " + probe);
      await new Promise((done) => setTimeout(done, 100));
    }
  };
  const warnings = [];
  const warn = console.warn.bind(console);
  console.warn = (...parts) => (warnings.push(parts.map(String).join(" ")), warn(...parts));
  const tileWorkers = [];
  // What each tile worker is asked to paint and says back, by kind of message.
  window.Worker = class extends Worker {
    constructor(url, options) {
      super(url, options);
      if (!String(url).includes("tileWorker")) return;
      const said = (this.said = { asked: 0 });
      tileWorkers.push(said);
      this.addEventListener("message", (event) => (said[event.data.type] = (said[event.data.type] ?? 0) + 1));
    }
    postMessage(message, transfer) {
      if (this.said && message.type === "tile") this.said.asked++;
      return transfer === undefined ? super.postMessage(message) : super.postMessage(message, transfer);
    }
  };
  const answered = (said) => said.asked === (said.tile ?? 0) + (said.failed ?? 0);
  const status = () => document.querySelector("footer[role=status]")?.textContent ?? "";
  const open = await until(() => [...document.querySelectorAll("button")].find((b) => b.textContent.includes("내 PC에서 열기")));
  open.click();
  await until(() => status().includes("plan.pdf · 1쪽") && status().includes("마크업 ${MARKED.length}개"));
  const main = document.querySelector("canvas[data-editor-canvas]");
  const box = main.getBoundingClientRect();
  // What the canvases over the editor's show, stacked in page order, in squares of CSS px
  // that hold a markup's colour (the sheet itself is black on white).
  const colouredSquares = () => {
    const shown = document.createElement("canvas");
    shown.width = Math.round(box.width);
    shown.height = Math.round(box.height);
    const ctx = shown.getContext("2d");
    for (const c of document.querySelectorAll("canvas")) {
      const r = c.getBoundingClientRect();
      if (r.width && r.height && r.right > box.left && r.left < box.right && r.bottom > box.top && r.top < box.bottom) {
        ctx.drawImage(c, r.left - box.left, r.top - box.top, r.width, r.height);
      }
    }
    const data = ctx.getImageData(0, 0, shown.width, shown.height).data;
    const squares = new Set();
    for (let y = 0; y < shown.height; y++) {
      for (let x = 0; x < shown.width; x++) {
        const i = (y * shown.width + x) * 4;
        if (Math.max(data[i], data[i + 1], data[i + 2]) - Math.min(data[i], data[i + 1], data[i + 2]) > 60) squares.add(Math.floor(x / ${CELL}) + "," + Math.floor(y / ${CELL}));
      }
    }
    return [...squares].sort().join(" ");
  };
  const pause = () => new Promise((done) => setTimeout(done, 250));
  // Every tile worker has started and the web font has reached one, so tiles are repainted in
  // it; the test says what is missing when not.
  await until(() => tileWorkers.every((said) => said.ready) && (tileWorkers.length === 0 || tileWorkers.some((said) => said.fonts))).catch(() => {});
  // The picture is whole once no tile is out with a worker and it holds still.
  let last = "";
  const squares = await until(async () => {
    const now = colouredSquares();
    const still = now && now === last && tileWorkers.every(answered);
    last = now;
    await pause();
    return still && now;
  }).catch(() => last);
  return {
    box: { x: box.x, y: box.y, width: box.width, height: box.height },
    ratio: devicePixelRatio,
    squares: squares.split(" "),
    tileWorkers,
    warnings,
  };
`;

/** Whether a reported square of markup colour lies in the sheet box, at the fit view. */
function paintedIn(result: { box: { x: number; y: number; width: number; height: number }; squares: string[] }, sheetBox: (typeof MARKED_BOXES)[number]): boolean {
  const from = fitScreenPoint(result.box, { x: sheetBox.left, y: sheetBox.top });
  const to = fitScreenPoint(result.box, { x: sheetBox.right, y: sheetBox.bottom });
  return result.squares.some((square) => {
    const [i, j] = square.split(",").map(Number) as [number, number];
    const x = result.box.x + (i + 0.5) * CELL;
    const y = result.box.y + (j + 0.5) * CELL;
    return x >= from.x - CELL && x <= to.x + CELL && y >= from.y - CELL && y <= to.y + CELL;
  });
}

/** Reads a file once its writer is done with it (the size holds still and the PDF parses). */
async function settledPdf(path: string): Promise<PDFDocument> {
  let last = -1;
  for (let i = 0; i < 200; i++) {
    if (existsSync(path)) {
      const bytes = readFileSync(path);
      if (bytes.length === last) {
        try {
          return await PDFDocument.load(bytes);
        } catch {
          // still being written
        }
      }
      last = bytes.length;
    }
    await sleep(150);
  }
  throw new Error(`no complete PDF at ${path}`);
}

describe("local-only editor in the desktop window", () => {
  // Keys typed into a GTK dialog with no window manager are sometimes lost, and then no file is
  // written: the whole walk is tried again, from a fresh window and no earlier file.
  it("opens a marked PDF from the native dialog, paints its markups, draws a rectangle and saves it with Ctrl+S", { retry: 2 }, async () => {
    const s = h.session("editor", { NORVANE_SHELL_TEST_START_PATH: "/local" });
    // xdotool types ASCII only into the dialog
    const folder = join(h.work, "editor", "drawings");
    mkdirSync(folder, { recursive: true });
    const source = join(folder, "plan.pdf");
    const marked = await PDFDocument.load(await editorSheetPdf());
    writeMarkupData(marked, MARKED);
    writeFileSync(source, await marked.save());

    const pending = h.runInPage(s, OPEN_SHEET);
    await h.answerDialogOf(pending, source);
    const { child, result } = await pending;
    expect(result.ratio).toBe(1);
    // Whichever painter the engine got (tile workers where its workers can paint, else the
    // page), every markup shows where it lies, and no tile failed on the way.
    console.log(`markups painted by ${result.tileWorkers.length ? `${result.tileWorkers.length} tile workers` : "the page"}`);
    const workers = result.tileWorkers as Record<string, number>[];
    expect(workers.filter((said) => !said.ready)).toEqual([]);
    if (workers.length) expect(workers.some((said) => said.fonts)).toBe(true);
    expect(MARKED_BOXES.filter((box) => !paintedIn(result, box))).toEqual([]);
    expect(result.warnings.filter((text: string) => /tile/i.test(text))).toEqual([]);

    const main = h.shellWindows()[0]!;
    const rectangle = [{ x: 250, y: 600 }, { x: 300, y: 650 }, { x: 350, y: 700 }];
    await h.keyThenDrag(main, "r", rectangle.map((point) => fitScreenPoint(result.box, point)));
    await sleep(300);

    const target = join(folder, "plan_marked.pdf");
    rmSync(target, { force: true });
    h.xdotool("key", "ctrl+s");
    await h.answerFileDialog(await h.fileDialog(), target, () => existsSync(target));
    const saved = readMarkupData(await settledPdf(target))!;
    const drawn = saved.filter((m) => !MARKED.some((k) => k.id === m.id));
    expect(saved.length - drawn.length).toBe(MARKED.length);
    expect(drawn.map((m) => m.type)).toEqual(["rect"]);
    const corners = [{ x: 250, y: 600 }, { x: 350, y: 600 }, { x: 350, y: 700 }, { x: 250, y: 700 }];
    for (const [i, point] of drawn[0]!.geometry.points.entries()) {
      expect(Math.abs(point.x - corners[i]!.x)).toBeLessThanOrEqual(2);
      expect(Math.abs(point.y - corners[i]!.y)).toBeLessThanOrEqual(2);
    }
    await waitFor("one window", () => (h.shellWindows().length === 1 ? true : undefined));
    await stop(child);
  });
});
