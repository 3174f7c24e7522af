// A1 floor plans drawn for the region fill's browser test and benchmark: rooms as
// stroked rectangles, optionally with a door gap, at a known wall thickness.
import { PDFDocument, rgb } from "pdf-lib";

export const A1_LANDSCAPE = { width: 2384, height: 1684 };
export const WALL_PT = 3;

export interface PlanRoom {
  /** Centre line of the walls, in PDF points from the page's top-left corner. */
  x: number;
  y: number;
  w: number;
  h: number;
  /** A gap this wide in the middle of the bottom wall. */
  doorGap?: number;
}

/** The room's floor between the inner faces of its walls, in square points. */
export function innerAreaPt(room: PlanRoom): number {
  return (room.w - WALL_PT) * (room.h - WALL_PT);
}

export function roomCentre(room: PlanRoom): { x: number; y: number } {
  return { x: room.x + room.w / 2, y: room.y + room.h / 2 };
}

export async function planPdf(rooms: readonly PlanRoom[], extraLines = 0): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const { width, height } = A1_LANDSCAPE;
  const sheet = pdf.addPage([width, height]);
  const black = rgb(0, 0, 0);
  const line = (x1: number, y1: number, x2: number, y2: number, thickness: number) =>
    sheet.drawLine({ start: { x: x1, y: height - y1 }, end: { x: x2, y: height - y2 }, thickness, color: black });
  for (const room of rooms) {
    const { x, y, w, h } = room;
    const half = WALL_PT / 2;
    line(x - half, y, x + w + half, y, WALL_PT);
    line(x + w, y, x + w, y + h, WALL_PT);
    line(x, y, x, y + h, WALL_PT);
    if (room.doorGap) {
      const gapStart = x + (w - room.doorGap) / 2;
      line(x - half, y + h, gapStart, y + h, WALL_PT);
      line(gapStart + room.doorGap, y + h, x + w + half, y + h, WALL_PT);
    } else {
      line(x - half, y + h, x + w + half, y + h, WALL_PT);
    }
  }
  // Thin lines that cross no room: the detail a real sheet carries outside the rooms.
  for (let i = 0; i < extraLines; i++) line(40 + (i % 50) * 4, 1560 + (i % 7) * 10, 60 + (i % 50) * 4, 1600, 0.5);
  return pdf.save();
}
