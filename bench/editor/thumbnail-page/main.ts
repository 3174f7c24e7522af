// A bare page with the sheet strip's thumbnail renderer over the editor's document opener.
import { renderThumbnail, thumbnailScale } from "../../../web/editor/chrome/thumbnails";
import { pdfiumOpener } from "../../../web/editor/store/pdfiumOpener";

const opener = pdfiumOpener();

/** Best of `rounds` thumbnails of page 1 at the strip's scale and at a fixed scale 2, in ms. */
async function timeThumbnails(base64: string, rounds: number) {
  const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  const doc = await opener.open(bytes.buffer, "a0.pdf", "application/pdf");
  const width = doc.getPageSize(0).width;
  const best = async (scale: number) => {
    let fastest = Infinity;
    for (let i = 0; i < rounds; i++) {
      const start = performance.now();
      await renderThumbnail(doc, 0, scale);
      fastest = Math.min(fastest, performance.now() - start);
    }
    return fastest;
  };
  const chosen = thumbnailScale(width);
  const result = { chosen, chosenMs: await best(chosen), fixedMs: await best(2) };
  doc.close();
  return result;
}

(window as unknown as { timeThumbnails: typeof timeThumbnails }).timeThumbnails = timeThumbnails;
document.title = "ready";
