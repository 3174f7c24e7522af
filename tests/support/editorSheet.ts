// One small test sheet for the editor (a 4000 mm reference line and a square room) and where
// its points land on screen at the fit view.
import { PDFDocument, rgb } from "pdf-lib";

export const SHEET = { width: 600, height: 800 };
export const LINE = { from: { x: 100, y: 100 }, to: { x: 500, y: 100 } };
export const ROOM = { x: 200, y: 300, size: 200 };

export async function editorSheetPdf(): Promise<Buffer> {
  const pdf = await PDFDocument.create();
  const sheet = pdf.addPage([SHEET.width, SHEET.height]);
  const y = (top: number) => SHEET.height - top;
  sheet.drawLine({ start: { x: LINE.from.x, y: y(LINE.from.y) }, end: { x: LINE.to.x, y: y(LINE.to.y) }, thickness: 0.5, color: rgb(0, 0, 0) });
  sheet.drawRectangle({ x: ROOM.x, y: y(ROOM.y + ROOM.size), width: ROOM.size, height: ROOM.size, borderWidth: 0.5, borderColor: rgb(0, 0, 0) });
  return Buffer.from(await pdf.save());
}

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

type Size = { width: number; height: number };

/** The fit view shows the sheet at 0.9 of the tighter side, centred in the canvas. */
export function fitZoom(canvas: Box, sheet: Size = SHEET): number {
  return 0.9 * Math.min(canvas.width / sheet.width, canvas.height / sheet.height);
}

export function fitScreenPoint(canvas: Box, point: { x: number; y: number }, sheet: Size = SHEET): { x: number; y: number } {
  const zoom = fitZoom(canvas, sheet);
  const left = canvas.x + (canvas.width - sheet.width * zoom) / 2;
  const top = canvas.y + (canvas.height - sheet.height * zoom) / 2;
  return { x: left + point.x * zoom, y: top + point.y * zoom };
}
