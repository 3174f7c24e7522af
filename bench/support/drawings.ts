import { PDFDocument, rgb } from "pdf-lib";

/** A one-page PDF of the given size in points, crowded with boxes and diagonals, as Base64. */
export async function busyDrawingBase64(size: { width: number; height: number }, boxes: number): Promise<string> {
  const pdf = await PDFDocument.create();
  const page = pdf.addPage([size.width, size.height]);
  for (let i = 0; i < boxes; i++) {
    const x = (i * 97) % (size.width - 200);
    const y = (i * 53) % (size.height - 200);
    page.drawRectangle({ x, y, width: 150, height: 90, borderColor: rgb(0, 0, 0), borderWidth: 1 });
    page.drawLine({ start: { x, y }, end: { x: x + 150, y: y + 90 }, thickness: 0.5 });
  }
  return Buffer.from(await pdf.save()).toString("base64");
}
