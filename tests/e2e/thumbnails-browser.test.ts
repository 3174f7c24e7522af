import { resolve } from "node:path";
import { PDFDocument, rgb } from "pdf-lib";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openDocumentPage, type DocumentPage } from "../support/document-page";

// Sheet thumbnails rendered in the thumbnail worker of a real Chromium, built by Vite the
// way the application is.

let opened: DocumentPage | undefined;
let page: Page;

beforeAll(async () => {
  opened = await openDocumentPage(resolve(import.meta.dirname, "thumbnails-page"), { worker: true });
  page = opened.page;
}, 120_000);

afterAll(async () => {
  await opened?.close();
});

describe("thumbnail worker", () => {
  it("renders page 1 of a PDF at most 480 px wide, and answers a broken file with a failure", async () => {
    const doc = await PDFDocument.create();
    doc.addPage([1200, 800]).drawRectangle({ x: 100, y: 100, width: 400, height: 300, color: rgb(0.9, 0.1, 0.1) });
    const pdf = [...(await doc.save())];
    const result = await page.evaluate(async (bytes) => {
      const url = await window.renderThumbnail!(new Uint8Array(bytes), "application/pdf", 480);
      const image = new Image();
      image.src = url!;
      await image.decode();
      const broken = await window.renderThumbnail!(new Uint8Array([1, 2, 3]), "application/pdf", 480).then(
        () => "rendered",
        (error: Error) => error.message,
      );
      return { prefix: url!.slice(0, 23), width: image.naturalWidth, height: image.naturalHeight, broken };
    }, pdf);
    expect(result.prefix).toBe("data:image/jpeg;base64,");
    expect(result.width).toBe(480);
    expect(result.height).toBe(320);
    expect(result.broken).not.toBe("rendered");
  });
});
