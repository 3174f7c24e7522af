// Thumbnail worker benchmark: 20 A1 sheets' thumbnails in Chromium through the worker
// against the same renders on the page thread; the page thread's longest busy stretch
// must be at least 5× shorter with the worker. Prints the ratio; exits 1 on a miss.
import { resolve } from "node:path";
import { PDFDocument, rgb } from "pdf-lib";
import { openDocumentPage } from "../../tests/support/document-page";
import { finish, report } from "../support/measure";

const A1 = { width: 2384, height: 1684 };
const COUNT = 20;

async function a1Sheet(): Promise<number[]> {
  const doc = await PDFDocument.create();
  const page = doc.addPage([A1.width, A1.height]);
  // A dense plan: a grid of rooms with their walls, as line work.
  for (let x = 40; x < A1.width - 40; x += 24) {
    for (let y = 40; y < A1.height - 40; y += 24) {
      page.drawRectangle({ x, y, width: 20, height: 20, borderWidth: 0.6, borderColor: rgb(0, 0, 0) });
    }
  }
  return [...(await doc.save())];
}

interface Result {
  longestMs: number;
  totalMs: number;
}

const opened = await openDocumentPage(resolve(import.meta.dirname, "page"), { worker: true });
try {
  const pdf = await a1Sheet();
  const run = (where: "worker" | "page") =>
    opened.page.evaluate(
      ([w, bytes, count]) => (window as unknown as { thumbnailBench: { run(w: string, b: number[], c: number): Promise<Result> } }).thumbnailBench.run(w as string, bytes as number[], count as number),
      [where, pdf, COUNT] as const,
    );
  const page = await run("page");
  const worker = await run("worker");
  const ratio = page.longestMs / Math.max(worker.longestMs, 0.001);
  report(`${COUNT} A1 thumbnails: page thread's longest task, on the page vs through the worker`, ratio, "≥ 5", ratio >= 5,
    `page ${page.longestMs.toFixed(1)} ms (all ${page.totalMs.toFixed(0)} ms), worker ${worker.longestMs.toFixed(1)} ms (all ${worker.totalMs.toFixed(0)} ms)`);
} finally {
  await opened.close();
}
finish();
