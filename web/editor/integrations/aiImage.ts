// The page image sent to the AI: Base64 without a data-URL prefix, empty when rendering fails.
import type { DrawingDocument } from "../../documents/drawingDocument";
import type { PageSizePt } from "../../assistant/types";

export const AI_IMAGE_SIDE = 1024;
export const AI_ESTIMATE_IMAGE_SIDE = 1600;

export async function aiPageImage(doc: Pick<DrawingDocument, "pageToBase64" | "getPageSize">, pageIndex: number, side: number): Promise<{ image: string; pageSize: PageSizePt }> {
  const size = doc.getPageSize(pageIndex);
  const pageSize = { width: size.width, height: size.height };
  try {
    const encoded = await doc.pageToBase64(pageIndex, side);
    const comma = encoded.indexOf(",");
    return { image: encoded.startsWith("data:") && comma >= 0 ? encoded.slice(comma + 1) : encoded, pageSize };
  } catch {
    return { image: "", pageSize };
  }
}
