import { readFileSync } from "node:fs";
import { PDFDocument } from "pdf-lib";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startLocalEditorBrowser, type LocalEditorBrowser } from "../support/localEditorBrowser";
import { readMarkupData } from "../../web/markups/pdf/markupData";
import { writeMarkupData } from "../../web/markups/pdf/markupData";
import { createRoomMarkups } from "../../bench/canvas/page/markups";
import { editorSheetPdf, fitScreenPoint, fitZoom, LINE, ROOM } from "../support/editorSheet";
import { A1_LANDSCAPE, planPdf } from "../support/planPdf";

// The local-only editor ("/local") in real Chromium: a PDF through the file chooser, drawing,
// history, zoom and pan, calibration and an area on the drawing's corners, and Ctrl+S; then
// an A1 sheet of 5,000 markups zoomed and edited.

let browser: LocalEditorBrowser;
let origin: string;
let page: Page;

beforeAll(async () => {
  browser = await startLocalEditorBrowser("editor-chromium");
  ({ origin, page } = browser);
});

afterAll(() => browser?.close());

const statusLine = () => page.locator("footer[role=status]").innerText();

/** Where a page point is on screen at the fit view. */
async function fitScreen(point: { x: number; y: number }) {
  return fitScreenPoint((await page.locator("canvas[data-editor-canvas]").boundingBox())!, point);
}

async function drag(from: { x: number; y: number }, to: { x: number; y: number }) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move((from.x + to.x) / 2, (from.y + to.y) / 2, { steps: 3 });
  await page.mouse.move(to.x, to.y, { steps: 3 });
  await page.mouse.up();
}

const canvas = () => page.locator("canvas[data-editor-canvas]");
const waitFor = (text: string) => expect.poll(statusLine, { timeout: 20_000 }).toContain(text);
const click = async (p: { x: number; y: number }) => page.mouse.click(p.x, p.y);

describe("local-only editor in Chromium", () => {
  it("opens a PDF from the file chooser", async () => {
    await page.goto(origin + "/local");
    const chooser = page.waitForEvent("filechooser");
    await page.getByRole("button", { name: "내 PC에서 열기" }).first().click();
    await (await chooser).setFiles({ name: "test.pdf", mimeType: "application/pdf", buffer: await editorSheetPdf() });
    await waitFor("test.pdf · 1쪽");
    await waitFor("마크업 0개");
    await waitFor("⚠ 축척 미설정");
  });

  it("draws a rectangle with R and a drag, undoes and redoes it", async () => {
    await page.keyboard.press("r");
    await drag(await fitScreen({ x: 250, y: 600 }), await fitScreen({ x: 350, y: 700 }));
    await waitFor("마크업 1개");
    await page.keyboard.press("Control+z");
    await waitFor("마크업 0개");
    await page.keyboard.press("Control+Shift+z");
    await waitFor("마크업 1개");
  });

  it("selects with a click after a Ctrl+wheel zoom", async () => {
    const centre = await fitScreen({ x: 300, y: 650 });
    const fit = fitZoom((await canvas().boundingBox())!);
    await page.mouse.move(centre.x, centre.y);
    await page.keyboard.down("Control");
    await page.mouse.wheel(0, -100);
    await page.keyboard.up("Control");
    await page.waitForTimeout(200);
    await page.keyboard.press("v");
    // The right edge of the rectangle, 50 page units from the zoom anchor at the new zoom.
    const zoom = fit * Math.exp(100 * 0.008);
    await click({ x: centre.x + 50 * zoom, y: centre.y });
    await waitFor("1개 선택됨");
    await page.keyboard.press("Escape");
    await page.keyboard.press("Control+0");
  });

  it("pans with Space held during the rectangle tool and draws again once it is released", async () => {
    await page.keyboard.press("r");
    const before = await canvas().screenshot();
    await page.keyboard.down("Space");
    await drag(await fitScreen({ x: 100, y: 300 }), await fitScreen({ x: 160, y: 360 }));
    await page.keyboard.up("Space");
    await page.waitForTimeout(200);
    expect(Buffer.compare(before, await canvas().screenshot())).not.toBe(0);
    await waitFor("마크업 1개");
    expect(await canvas().evaluate((c) => c.style.cursor)).toBe("crosshair");
    await page.keyboard.press("Control+0");
  });

  it("calibrates 4000 mm and measures the room on its snapped corners", async () => {
    await page.keyboard.press("c");
    await click(await fitScreen(LINE.from));
    await click(await fitScreen(LINE.to));
    const length = page.getByLabel("실제 길이 (mm)");
    await length.fill("4000");
    await length.press("Enter");
    await waitFor("축척 설정 완료 (1mm = 0.100pt)");
    await page.keyboard.press("a");
    const corners = [
      { x: ROOM.x, y: ROOM.y },
      { x: ROOM.x + ROOM.size, y: ROOM.y },
      { x: ROOM.x + ROOM.size, y: ROOM.y + ROOM.size },
      { x: ROOM.x, y: ROOM.y + ROOM.size },
    ];
    // A pixel or two off each corner: the drawing's corners pull the points onto them.
    for (const [i, corner] of corners.entries()) {
      const at = await fitScreen(corner);
      await click({ x: at.x + (i % 2 ? -1.5 : 1.5), y: at.y + 1.5 });
    }
    await click(await fitScreen(corners[0]!));
    await waitFor("마크업 2개");
  });

  it("saves test_marked.pdf with the markups and their geometry in /NorvaneData", async () => {
    const download = page.waitForEvent("download");
    await page.keyboard.press("Control+s");
    const file = await download;
    expect(file.suggestedFilename()).toBe("test_marked.pdf");
    await waitFor("저장 완료 — 웹 (2개 마크업)");
    const saved = readMarkupData(await PDFDocument.load(readFileSync((await file.path())!)))!;
    expect(saved.map((m) => m.type).sort()).toEqual(["measurement", "rect"]);
    const rect = saved.find((m) => m.type === "rect")!;
    expect(rect.id).toMatch(/^ann_/);
    for (const [got, want] of rect.geometry.points.map((p, i) => [p, [{ x: 250, y: 600 }, { x: 350, y: 600 }, { x: 350, y: 700 }, { x: 250, y: 700 }][i]!] as const)) {
      expect(got.x).toBeCloseTo(want.x, -0.5);
      expect(got.y).toBeCloseTo(want.y, -0.5);
    }
    const area = saved.find((m) => m.type === "measurement")!;
    for (const [i, p] of area.geometry.points.entries()) {
      expect(Math.abs(p.x - (i === 1 || i === 2 ? ROOM.x + ROOM.size : ROOM.x))).toBeLessThanOrEqual(0.5);
      expect(Math.abs(p.y - (i >= 2 ? ROOM.y + ROOM.size : ROOM.y))).toBeLessThanOrEqual(0.5);
    }
    expect(area.geometry.type).toBe("polygon");
    expect((area.payload?.measurement as { valueInSqm: number }).valueInSqm).toBeCloseTo(4, 1);

    // The marked copy reopens with the same markups, and saving it again keeps its name and them.
    const chooser = page.waitForEvent("filechooser");
    await page.getByRole("button", { name: "내 PC에서 열기" }).first().click();
    await (await chooser).setFiles({ name: "test_marked.pdf", mimeType: "application/pdf", buffer: readFileSync((await file.path())!) });
    await waitFor("test_marked.pdf · 1쪽");
    await waitFor("마크업 2개");
    const again = page.waitForEvent("download");
    await page.keyboard.press("Control+s");
    const second = await again;
    expect(second.suggestedFilename()).toBe("test_marked.pdf");
    const resaved = readMarkupData(await PDFDocument.load(readFileSync((await second.path())!)))!;
    const shape = (list: typeof saved) => list.map((m) => ({ id: m.id, geometry: m.geometry })).sort((a, b) => a.id.localeCompare(b.id));
    expect(shape(resaved)).toEqual(shape(saved));
  });

  it("keeps every markup tile painted on an A1 sheet of 5,000 markups through zoom steps and an edit", async () => {
    const pdf = await PDFDocument.load(await planPdf([{ x: 300, y: 300, w: 600, h: 400 }]));
    writeMarkupData(pdf, createRoomMarkups(A1_LANDSCAPE, 5000));
    // Long tasks are counted once the sheet has painted; the figure goes to the log, since a
    // loaded machine stretches any task, and the benchmark holds the frame-time targets.
    await page.evaluate(() => {
      const seen: number[] = [];
      new PerformanceObserver((list) => seen.push(...list.getEntries().map((e) => e.duration))).observe({ type: "longtask" });
      (window as unknown as { longTasks: number[] }).longTasks = seen;
    });
    const chooser = page.waitForEvent("filechooser");
    await page.getByRole("button", { name: "내 PC에서 열기" }).first().click();
    await (await chooser).setFiles({ name: "a1.pdf", mimeType: "application/pdf", buffer: Buffer.from(await pdf.save()) });
    await waitFor("a1.pdf · 1쪽");
    await waitFor("마크업 5,000개");
    const box = (await canvas().boundingBox())!;
    await page.mouse.move(box.x + box.width + 5, box.y + box.height + 5);
    // Per 256 px square of the canvas over the sheet: pixels in the markups' colours, read once the picture holds still.
    const cells = () =>
      canvas().evaluate((c: HTMLCanvasElement) => {
        const data = c.getContext("2d")!.getImageData(0, 0, c.width, c.height).data;
        const counts: number[] = [];
        for (let y0 = 0; y0 + 256 <= c.height; y0 += 256) {
          for (let x0 = 0; x0 + 256 <= c.width; x0 += 256) {
            let coloured = 0;
            for (let y = y0; y < y0 + 256; y += 2) {
              for (let x = x0; x < x0 + 256; x += 2) {
                const i = (y * c.width + x) * 4;
                if (Math.max(data[i]!, data[i + 1]!, data[i + 2]!) - Math.min(data[i]!, data[i + 1]!, data[i + 2]!) > 60) coloured++;
              }
            }
            counts.push(coloured);
          }
        }
        return counts.join(",");
      });
    const settled = async () => {
      let last = "";
      await expect.poll(async () => last === (last = await cells())).toBe(true);
      return last;
    };
    // The first frame paints every tile at once: the picture is whole as soon as it holds still.
    const atFit = await settled();
    const counts = atFit.split(",").map(Number);
    expect(counts.filter((n) => n > 0).length).toBeGreaterThan(counts.length / 2);
    await page.evaluate(() => void ((window as unknown as { longTasks: number[] }).longTasks.length = 0));

    await page.keyboard.press("Control+=");
    await page.keyboard.press("Control+=");
    // No square of the zoomed sheet goes blank, painted or standing in for its tiles.
    await expect.poll(async () => {
      const zoomed = await cells();
      return zoomed !== atFit && zoomed.split(",").every((n) => Number(n) > 0);
    }).toBe(true);
    await page.keyboard.press("Control+-");
    await page.keyboard.press("Control+0");
    await expect.poll(cells).toBe(atFit);

    await page.keyboard.press("r");
    await drag({ x: box.x + box.width * 0.4, y: box.y + box.height * 0.4 }, { x: box.x + box.width * 0.6, y: box.y + box.height * 0.6 });
    await waitFor("마크업 5,001개");
    await page.keyboard.press("Escape");
    await page.keyboard.press("Control+z");
    await waitFor("마크업 5,000개");
    await page.mouse.move(box.x + box.width + 5, box.y + box.height + 5);
    await expect.poll(cells).toBe(atFit);
    const longTasks = await page.evaluate(() => (window as unknown as { longTasks: number[] }).longTasks);
    console.log(`long tasks after the first paint: ${longTasks.length}, longest ${Math.max(0, ...longTasks).toFixed(0)} ms`);
  });
});
