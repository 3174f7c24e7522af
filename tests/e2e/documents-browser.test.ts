import { resolve } from "node:path";
import { PDFDocument, rgb } from "pdf-lib";
import type { Page } from "playwright-core";
import { openDocumentPage, type DocumentPage } from "../support/document-page";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { EngineModule } from "../../web/documents/loadEngine";

// Canvas-dependent behaviour of the document engine in real Chromium, built by Vite
// the way the application is, so the WebAssembly files load as served assets.

declare global {
  interface Window {
    documentEngine?: EngineModule;
  }
}

let opened: DocumentPage | undefined;
let page: Page;

beforeAll(async () => {
  opened = await openDocumentPage(resolve(import.meta.dirname, "documents-page"));
  page = opened.page;
});

afterAll(async () => {
  await opened?.close();
});

async function samplePdf(): Promise<number[]> {
  const pdf = await PDFDocument.create();
  const sheet = pdf.addPage([595, 842]);
  sheet.drawRectangle({ x: 100, y: 700, width: 50, height: 40, color: rgb(0, 0, 1) });
  return Array.from(await pdf.save());
}

describe("document engine in Chromium", () => {
  it("renders a PDF page from the served PDFium file and encodes its page image", async () => {
    const result = await page.evaluate(async (bytes) => {
      const m = window.documentEngine!;
      const engine = await m.createPDFEngine({ wasmUrl: m.PDFIUM_WASM_URL });
      const doc = await engine.loadDocument(new Uint8Array(bytes));
      try {
        const canvas = document.createElement("canvas");
        await doc.renderPage(0, canvas, { scale: 2 });
        const context = canvas.getContext("2d")!;
        const at = (x: number, y: number) => Array.from(context.getImageData(x, y, 1, 1).data);
        const dataUrl = await doc.pageToBase64(0);
        const image = new Image();
        image.src = dataUrl;
        await image.decode();
        return {
          size: [canvas.width, canvas.height],
          inside: at(250, 250), outside: at(400, 250),
          prefix: dataUrl.slice(0, 23), image: [image.naturalWidth, image.naturalHeight],
        };
      } finally {
        doc.close();
        engine.dispose();
      }
    }, await samplePdf());
    expect(result.size).toEqual([1190, 1684]);
    // The box spans x 100..150 and, from the top, y 102..142 points.
    expect(result.inside).toEqual([0, 0, 255, 255]);
    expect(result.outside).toEqual([255, 255, 255, 255]);
    expect(result.prefix).toBe("data:image/jpeg;base64,");
    expect(result.image).toEqual([1131, 1600]);
  });

  it("opens images by type, renders them scaled and bounds their page image", async () => {
    const result = await page.evaluate(async () => {
      const m = window.documentEngine!;
      const source = new OffscreenCanvas(4000, 3000);
      const context = source.getContext("2d")!;
      context.fillStyle = "#ff0000";
      context.fillRect(0, 0, 2000, 3000);
      const bytes = new Uint8Array(await (await source.convertToBlob({ type: "image/png" })).arrayBuffer());
      const doc = await m.openDocument(() => Promise.reject(new Error("no PDF here")), bytes, "site.png", "image/png");
      const canvas = document.createElement("canvas");
      await doc.renderPage(0, canvas, { scale: 0.1 });
      const rendered = canvas.getContext("2d")!;
      const left = Array.from(rendered.getImageData(50, 150, 1, 1).data);
      const image = new Image();
      image.src = await doc.pageToBase64(0);
      await image.decode();
      const size = doc.getPageSize(0);
      doc.close();
      doc.close();
      return { canvas: [canvas.width, canvas.height], left, image: [image.naturalWidth, image.naturalHeight], size };
    });
    expect(result.size).toEqual({ width: 4000, height: 3000 });
    expect(result.canvas).toEqual([400, 300]);
    expect(result.left).toEqual([255, 0, 0, 255]);
    expect(result.image).toEqual([1600, 1200]);
  });

  it("strokes a DXF arc from 0° to 90° in the upper right quadrant of its centre", async () => {
    const dxf = ["0", "SECTION", "2", "ENTITIES", "0", "ARC", "8", "0", "10", "50", "20", "50", "40", "40", "50", "0", "51", "90",
      "0", "ENDSEC", "0", "EOF"].join("\n");
    const result = await page.evaluate(async (text) => {
      const m = window.documentEngine!;
      const doc = await m.openDocument(() => Promise.reject(new Error("no PDF here")), new TextEncoder().encode(text), "plan.dxf", "");
      const canvas = document.createElement("canvas");
      await doc.renderPage(0, canvas, { scale: 4 });
      const context = canvas.getContext("2d")!;
      // Bounds (6, 6)-(94, 94): the centre lands at (176, 176) on the canvas, the radius is 160.
      const darkness = (x: number, y: number) => 255 - context.getImageData(Math.round(x), Math.round(y), 1, 1).data[0]!;
      const r = 160, c = 176, d = r * Math.SQRT1_2;
      const image = await doc.pageToBase64(0, 100);
      return {
        upperRight: darkness(c + d, c - d), upperLeft: darkness(c - d, c - d),
        lowerRight: darkness(c + d, c + d), png: image.slice(0, 22),
      };
    }, dxf);
    expect(result.upperRight).toBeGreaterThan(100);
    expect(result.upperLeft).toBe(0);
    expect(result.lowerRight).toBe(0);
    expect(result.png).toBe("data:image/png;base64,");
  });

  it("hashes in the browser with the golden answers and reads rasters back for hashing", async () => {
    const result = await page.evaluate(async (bytes) => {
      const m = window.documentEngine!;
      const engine = await m.createPDFEngine({ wasmUrl: m.PDFIUM_WASM_URL });
      const doc = await engine.loadDocument(new Uint8Array(bytes));
      const rasters = await m.renderRastersForHashing(doc);
      doc.close();
      engine.dispose();
      const hashing = await m.loadHashing();
      const diff = hashing.computeDeterministicDiffExactV1(rasters, rasters);
      return {
        abc: await hashing.contentHashExactV1(new TextEncoder().encode("abc")),
        raster: [rasters[0]!.width, rasters[0]!.height, rasters[0]!.data.length],
        changed: diff.spatialScope.pages[0]!.changed_bounds,
        unchanged: diff.summary.total_counts.unchanged,
      };
    }, await samplePdf());
    expect(result.abc).toBe("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    expect(result.raster).toEqual([595, 842, 595 * 842 * 4]);
    expect(result.changed).toBeNull();
    expect(result.unchanged).toBe(50 * 40);
  });
});
