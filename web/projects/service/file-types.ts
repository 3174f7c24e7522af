// Drawing file kinds as a picked file's name and type tell them.
export type SheetFileType = "pdf" | "jpg" | "png" | "webp" | "ifc" | "dxf";

const DXF_MIME = new Set(["application/dxf", "image/vnd.dxf"]);

export function detectFileType(file: { name: string; type?: string }): SheetFileType {
  const name = file.name.toLowerCase();
  const mime = (file.type ?? "").toLowerCase();
  if (name.endsWith(".ifc")) return "ifc";
  if (DXF_MIME.has(mime) || name.endsWith(".dxf")) return "dxf";
  if (mime === "image/jpeg" || name.endsWith(".jpg") || name.endsWith(".jpeg")) return "jpg";
  if (mime === "image/png" || name.endsWith(".png")) return "png";
  if (mime === "image/webp" || name.endsWith(".webp")) return "webp";
  return "pdf";
}

export function isCadFileType(type: string | null | undefined): boolean {
  return type === "ifc" || type === "dxf";
}

export function isImageFileType(type: string | null | undefined): boolean {
  return type === "jpg" || type === "png" || type === "webp";
}

export function mimeForFileType(type: string | null | undefined): { mime: string; ext: string } {
  switch (type) {
    case "jpg":
      return { mime: "image/jpeg", ext: "jpg" };
    case "png":
      return { mime: "image/png", ext: "png" };
    case "webp":
      return { mime: "image/webp", ext: "webp" };
    case "ifc":
    case "dxf":
      return { mime: "application/octet-stream", ext: type };
    default:
      return { mime: "application/pdf", ext: "pdf" };
  }
}

/** The file's name without a final drawing extension. */
export function drawingBaseName(fileName: string): string {
  return fileName.replace(/\.(pdf|jpe?g|png|webp)$/i, "");
}
