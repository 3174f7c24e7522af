// A sheet as other documents print it (the issue list's drawing pages): an image sheet wrapped
// on a page, a PDF with its published markups baked in unless it already carries markup data.
// A failed bake gives the sheet as it is stored.
import type { Markup } from "../markup";
import { imageMimeForFileType, imageToPdf } from "./images";
import { createMarkupSerializer } from "./serializer";

export async function publishedSheetPdf(bytes: Uint8Array, fileType: string, published: () => Promise<readonly Markup[]>): Promise<Uint8Array | null> {
  const mime = imageMimeForFileType(fileType.toLowerCase());
  if (mime) return imageToPdf(bytes, mime).catch(() => null);
  if (fileType.toLowerCase() !== "pdf") return null;
  const serializer = createMarkupSerializer();
  try {
    if ((await serializer.deserializeStrict(bytes.slice())).hadData) return bytes;
  } catch {
    return bytes;
  }
  try {
    const markups = await published();
    return markups.length === 0 ? bytes : await serializer.serializePublished(bytes.slice(), markups);
  } catch {
    return bytes;
  }
}
