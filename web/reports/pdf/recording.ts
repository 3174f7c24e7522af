// Test support: what a builder draws, recorded at the page (text, size, position; fills).
import { PDFPage } from "pdf-lib";
import { vi } from "vitest";

export interface Drawn {
  text: string;
  size: number;
  x: number;
  y: number;
}

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Every text drawn while `run` builds, with its size and position; the fills' colours and boxes. */
export async function recording(run: () => Promise<Uint8Array>): Promise<{ bytes: Uint8Array; texts: Drawn[]; fills: string[]; rects: Rect[] }> {
  const texts: Drawn[] = [];
  const draw = PDFPage.prototype.drawText;
  const spy = vi.spyOn(PDFPage.prototype, "drawText").mockImplementation(function (this: PDFPage, text, options) {
    texts.push({ text, size: options?.size ?? 0, x: options?.x ?? 0, y: options?.y ?? 0 });
    return draw.call(this, text, options);
  });
  const fills: string[] = [];
  const rects: Rect[] = [];
  const rect = PDFPage.prototype.drawRectangle;
  vi.spyOn(PDFPage.prototype, "drawRectangle").mockImplementation(function (this: PDFPage, options) {
    fills.push(JSON.stringify(options?.color));
    rects.push({ x: options?.x ?? 0, y: options?.y ?? 0, width: options?.width ?? 0, height: options?.height ?? 0 });
    return rect.call(this, options);
  });
  try {
    return { bytes: await run(), texts, fills, rects };
  } finally {
    spy.mockRestore();
    vi.restoreAllMocks();
  }
}
