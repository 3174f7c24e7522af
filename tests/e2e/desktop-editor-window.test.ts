// The local-only editor inside the desktop window: a PDF through the native open dialog, a
// rectangle drawn with real key and pointer input, Ctrl+S through the native save dialog.
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { PDFDocument } from "pdf-lib";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { readMarkupData } from "../../web/markups/pdf/markupData";
import { DesktopHarness, sleep, stop, waitFor } from "../support/desktop-window";
import { editorSheetPdf, fitScreenPoint } from "../support/editorSheet";

const h = new DesktopHarness();
beforeAll(() => h.start());
afterEach(() => h.closeWindows());
afterAll(() => h.finish());

// Opens the file through the editor's own button, waits for the sheet, reports the canvas.
const OPEN_SHEET = `
  const until = async (probe, ms = 60000) => {
    const end = Date.now() + ms;
    for (;;) {
      const value = probe();
      if (value) return value;
      if (Date.now() > end) throw new Error("timed out: " + probe);
      await new Promise((done) => setTimeout(done, 100));
    }
  };
  const status = () => document.querySelector("footer[role=status]")?.textContent ?? "";
  const open = await until(() => [...document.querySelectorAll("button")].find((b) => b.textContent.includes("내 PC에서 열기")));
  open.click();
  await until(() => status().includes("plan.pdf · 1쪽") && status().includes("마크업 0개"));
  const box = document.querySelector("canvas[data-editor-canvas]").getBoundingClientRect();
  return { box: { x: box.x, y: box.y, width: box.width, height: box.height }, ratio: devicePixelRatio };
`;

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
  it("opens a PDF from the native dialog, draws a rectangle and saves it with Ctrl+S", { retry: 2 }, async () => {
    const s = h.session("editor", { NORVANE_SHELL_TEST_START_PATH: "/local" });
    // xdotool types ASCII only into the dialog
    const folder = join(h.work, "editor", "drawings");
    mkdirSync(folder, { recursive: true });
    const source = join(folder, "plan.pdf");
    writeFileSync(source, await editorSheetPdf());

    const pending = h.runInPage(s, OPEN_SHEET);
    await h.answerDialogOf(pending, source);
    const { child, result } = await pending;
    expect(result.ratio).toBe(1);

    const main = h.shellWindows()[0]!;
    const rectangle = [{ x: 250, y: 600 }, { x: 300, y: 650 }, { x: 350, y: 700 }];
    await h.keyThenDrag(main, "r", rectangle.map((point) => fitScreenPoint(result.box, point)));
    await sleep(300);

    const target = join(folder, "plan_marked.pdf");
    rmSync(target, { force: true });
    h.xdotool("key", "ctrl+s");
    await h.answerFileDialog(await h.fileDialog(), target, () => existsSync(target));
    const saved = readMarkupData(await settledPdf(target))!;
    expect(saved.map((m) => m.type)).toEqual(["rect"]);
    const corners = [{ x: 250, y: 600 }, { x: 350, y: 600 }, { x: 350, y: 700 }, { x: 250, y: 700 }];
    for (const [i, point] of saved[0]!.geometry.points.entries()) {
      expect(Math.abs(point.x - corners[i]!.x)).toBeLessThanOrEqual(2);
      expect(Math.abs(point.y - corners[i]!.y)).toBeLessThanOrEqual(2);
    }
    await waitFor("one window", () => (h.shellWindows().length === 1 ? true : undefined));
    await stop(child);
  });
});
