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
  /** How the caller names the part (a sheet's name) when it cannot be read. */
  name?: string;
  bytes: Uint8Array;
  mime: string;
}

/**
 * All pages of the parts in order, images wrapped into pages first. A part that cannot be read
 * (no readable PDF, an image that cannot be wrapped) is left out and handed to `onUnreadable`
 * with its name; the rest are merged.
 */
export async function mergeToPdf(
  parts: readonly PdfPart[],
  onUnreadable: (name: string, reason: string) => void = () => {},
): Promise<Uint8Array> {
  const merged = await PDFDocument.create();
  for (const [index, part] of parts.entries()) {
    let source: PDFDocument;
    try {
      const bytes = part.mime.startsWith("image/") ? await imageToPdf(part.bytes, part.mime) : part.bytes;
      source = await PDFDocument.load(bytes);
    } catch (error) {
      onUnreadable(part.name ?? `#${index + 1}`, error instanceof Error ? error.message : String(error));
      continue;
    }
    const pages = await merged.copyPages(source, source.getPageIndices());
    pages.forEach((page) => merged.addPage(page));
  }
  return new Uint8Array(await merged.save());
}
