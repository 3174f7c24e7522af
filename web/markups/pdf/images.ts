import { PDFDocument } from "pdf-lib";

export function imageMimeForFileType(fileType: string): string | undefined {
  return ({ jpg: "image/jpeg", png: "image/png", webp: "image/webp" } as Record<string, string>)[fileType];
}

/** Other image types reach the PDF writer as PNG, re-encoded through an offscreen canvas. */
async function reencodeAsPng(bytes: Uint8Array, mime: string): Promise<Uint8Array> {
  if (typeof createImageBitmap !== "function" || typeof OffscreenCanvas === "undefined") {
    throw new Error("imageWrap: cannot re-encode WebP — createImageBitmap/OffscreenCanvas unavailable");
  }
  const bitmap = await createImageBitmap(new Blob([bytes as BlobPart], { type: mime }));
  try {
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext("2d");
    if (!context) throw new Error("imageWrap: OffscreenCanvas 2D context unavailable");
    context.drawImage(bitmap, 0, 0);
    const blob = await canvas.convertToBlob({ type: "image/png" });
    return new Uint8Array(await blob.arrayBuffer());
  } finally {
    bitmap.close();
  }
}

/** A one-page PDF exactly as large as the image, one point per pixel. */
export async function imageToPdf(bytes: Uint8Array, mime: string): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const image =
    mime === "image/jpeg" || mime === "image/jpg"
      ? await doc.embedJpg(bytes)
      : await doc.embedPng(mime === "image/png" ? bytes : await reencodeAsPng(bytes, mime));
  const page = doc.addPage([image.width, image.height]);
  page.drawImage(image, { x: 0, y: 0, width: image.width, height: image.height });
  return new Uint8Array(await doc.save());
}

export interface PdfPart {
  bytes: Uint8Array;
  mime: string;
}

/** All pages of the parts in order; images are wrapped first, parts that are no readable PDF are left out. */
export async function mergeToPdf(parts: readonly PdfPart[]): Promise<Uint8Array> {
  const merged = await PDFDocument.create();
  for (const part of parts) {
    const bytes = part.mime.startsWith("image/") ? await imageToPdf(part.bytes, part.mime) : part.bytes;
    let source: PDFDocument;
    try {
      source = await PDFDocument.load(bytes);
    } catch {
      continue;
    }
    const pages = await merged.copyPages(source, source.getPageIndices());
    pages.forEach((page) => merged.addPage(page));
  }
  return new Uint8Array(await merged.save());
}
