import { resolve } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { MM_PER_POINT } from "../../web/markups/calibration";
import { openDocumentPage, type DocumentPage } from "../support/document-page";
import { A1_LANDSCAPE, innerAreaPt, planPdf, roomCentre, type PlanRoom } from "../support/planPdf";

// The region fill on a real PDF page: rendered by PDFium in Chromium at the editor's
// working scale for an A1 sheet, fed to the page image in bands as the canvas does.

const SCALE = 2;
const BAND_ROWS = 256;

let opened: DocumentPage | undefined;
let page: Page;

beforeAll(async () => {
  opened = await openDocumentPage(resolve(import.meta.dirname, "region-page"));
  page = opened.page;
});

afterAll(async () => {
  await opened?.close();
});

const closedRoom: PlanRoom = { x: 300, y: 300, w: 420, h: 300 };
const roomWithDoor: PlanRoom = { x: 900, y: 300, w: 300, h: 260, doorGap: 40 };

describe("region fill in Chromium", () => {
  it("measures a closed room within 1 % and lets a room with a door gap escape", async () => {
    const bytes = Array.from(await planPdf([closedRoom, roomWithDoor]));
    const seeds = [roomCentre(closedRoom), roomCentre(roomWithDoor)];
    const result = await page.evaluate(
      async ({ bytes, seeds, scale, bandRows }) => {
        const { documentEngine: m, region, calibrateFromScale, MeasurementCalculator } = window.regionPage!;
        const engine = await m.createPDFEngine({ wasmUrl: m.PDFIUM_WASM_URL });
        const doc = await engine.loadDocument(new Uint8Array(bytes));
        const canvas = document.createElement("canvas");
        await doc.renderPage(0, canvas, { scale });
        doc.close();
        engine.dispose();
        const context = canvas.getContext("2d", { willReadFrequently: true })!;
        const regions = await region.RegionEngine.create();
        const image = regions.createPageImage(canvas.width, canvas.height);
        for (let y = 0; y < canvas.height; y += bandRows) {
          const rows = Math.min(bandRows, canvas.height - y);
          image.writeBand(context.getImageData(0, y, canvas.width, rows).data, y, rows);
        }
        image.finish();
        return seeds.map((seed) => {
          const found = region.detectRegionPolygon(image, { x: seed.x * scale, y: seed.y * scale }, {
            threshold: 128,
            simplifyEpsilon: Math.max(1.5, scale),
            maxPixels: region.fillPixelCap(scale),
          });
          const points = found.pixelPolygon?.map((p) => ({ x: p.x / scale, y: p.y / scale }));
          const area = points && MeasurementCalculator.measureArea(points, calibrateFromScale("1:100"), "sqm").valueInSqm;
          return { escaped: found.escaped, seedOnWall: found.seedOnWall, area, size: [canvas.width, canvas.height] };
        });
      },
      { bytes, seeds, scale: SCALE, bandRows: BAND_ROWS },
    );
    const [room, door] = result;
    expect(room!.size).toEqual([A1_LANDSCAPE.width * SCALE, A1_LANDSCAPE.height * SCALE]);
    const expected = innerAreaPt(closedRoom) * (MM_PER_POINT * 100) ** 2 / 1e6;
    expect(room!.escaped).toBe(false);
    expect(Math.abs(room!.area! - expected) / expected).toBeLessThan(0.01);
    expect(door).toMatchObject({ escaped: true, seedOnWall: false });
  });
});
