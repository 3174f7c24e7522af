import { loadPdf } from "./loadPdf";
import { normaliseRotation } from "./pageFrame";

export interface PageInfo {
  width: number;
  height: number;
  rotation: 0 | 90 | 180 | 270;
}

/** Width and height of each page's visible box (unrotated) and its rotation. */
export async function readPageSizes(pdfBytes: Uint8Array): Promise<PageInfo[]> {
  const doc = await loadPdf(pdfBytes);
  const pages = doc.getPages();
  if (pages.length === 0) throw new Error("PDF has no pages");
  return pages.map((page) => {
    const box = page.getCropBox();
    return { width: box.width, height: box.height, rotation: normaliseRotation(page.getRotation().angle) };
  });
}

export async function readFirstPageSize(pdfBytes: Uint8Array): Promise<PageInfo> {
  return (await readPageSizes(pdfBytes))[0]!;
}
