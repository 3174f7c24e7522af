import { CadDocument } from "./cadDocument";
import type { DrawingDocument } from "./drawingDocument";
import { ImageDocument } from "./imageDocument";
import type { PDFiumEngine } from "./pdfDocument";

export type DocumentKind = "pdf" | "image" | "cad";

const DXF_TYPES = new Set(["application/dxf", "image/vnd.dxf"]);

/** DXF by name or type first (its type can look like an image), then any image, else PDF. */
export function documentKindFor(fileName: string, mimeType: string): DocumentKind {
  const type = mimeType.trim().toLowerCase();
  if (fileName.toLowerCase().endsWith(".dxf") || DXF_TYPES.has(type)) return "cad";
  if (type.startsWith("image/")) return "image";
  return "pdf";
}

export async function openDocument(
  engine: () => Promise<PDFiumEngine>,
  bytes: Uint8Array | ArrayBuffer,
  fileName: string,
  mimeType: string,
): Promise<DrawingDocument> {
  switch (documentKindFor(fileName, mimeType)) {
    case "cad":
      return CadDocument.fromBytes(bytes);
    case "image":
      return ImageDocument.fromBytes(bytes, mimeType);
    case "pdf":
      return (await engine()).loadDocument(bytes);
  }
}
