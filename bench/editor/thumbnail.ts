// Prints what one sheet-strip thumbnail of an A0 drawing costs at the strip's scale (twice
// the thumbnail's width at most) against rendering the page at scale 2 (target: at least 10x
// faster), in real Chromium.
import { resolve } from "node:path";
import { openDocumentPage } from "../../tests/support/document-page";
import { finish, report } from "../support/measure";
import { busyDrawingBase64 } from "../support/drawings";

const A0 = { width: 2384, height: 3370 };
const ROUNDS = 5;
const TARGET = 10;

const opened = await openDocumentPage(resolve(import.meta.dirname, "thumbnail-page"));
try {
  const result = await opened.page.evaluate(
    ([pdf, rounds]) =>
      (window as unknown as { timeThumbnails(b: string, r: number): Promise<{ chosen: number; chosenMs: number; fixedMs: number }> }).timeThumbnails(
        pdf as string,
        rounds as number,
      ),
    [await busyDrawingBase64(A0, 400), ROUNDS] as const,
  );
  const ratio = result.fixedMs / result.chosenMs;
  report(
    "A0 sheet-strip thumbnail at the strip's scale against scale 2",
    ratio,
    `≥ ${TARGET}×`,
    ratio >= TARGET,
    `scale ${result.chosen.toFixed(4)} ${result.chosenMs.toFixed(1)} ms · scale 2 ${result.fixedMs.toFixed(1)} ms, best of ${ROUNDS}`,
  );
} finally {
  await opened.close();
}
finish();
