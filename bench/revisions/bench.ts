// Revision benchmarks. Prints each ratio against its target; exits 1 when one is missed.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { PDFDocument } from "pdf-lib";
import pixelmatch from "pixelmatch";
import { computeVersionDiff, type Raster } from "../../web/documents/versionDiff";
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";
import { loadHashing } from "../../web/documents/loadEngine";
import { createPDFEngine } from "../../web/documents/pdfDocument";
import { COMPARE_RASTER_WIDTH, renderScaleFor } from "../../web/projects/revisions/compare-model";
import { A1_LANDSCAPE, planPdf, type PlanRoom } from "../../tests/support/planPdf";
import { bestMs, finish, report } from "../support/measure";

const fmt = (ms: number) => `${ms.toFixed(1)} ms`;

/** A grid of rooms; `shift` moves one column, the revision. */
function rooms(shift: number): PlanRoom[] {
  const list: PlanRoom[] = [];
  for (let row = 0; row < 6; row++)
    for (let col = 0; col < 10; col++)
      list.push({ x: 120 + col * 210 + (col === 4 ? shift : 0), y: 120 + row * 230, w: 180, h: 200, doorGap: 40 });
  return list;
}

async function pages(single: Uint8Array, count: number): Promise<Uint8Array> {
  const source = await PDFDocument.load(single);
  const out = await PDFDocument.create();
  for (let i = 0; i < count; i++) out.addPage((await out.copyPages(source, [0]))[0]!);
  return out.save();
}

const dir = mkdtempSync(join(tmpdir(), "nv-bench-rev-"));
try {
  const before = await planPdf(rooms(0), 400);
  const after = await planPdf(rooms(60), 400);
  const beforeFile = join(dir, "before.pdf");
  const afterFile = join(dir, "after.pdf");
  writeFileSync(beforeFile, before);
  writeFileSync(afterFile, after);

  // 1. A comparison at the compare width: both pages rendered, then the difference.
  // PDFium straight from its package: outside Vite its file is no served asset.
  const wasmBinary = readFileSync(createRequire(import.meta.url).resolve("@hyzyla/pdfium/pdfium.wasm")).buffer as ArrayBuffer;
  const engine = await createPDFEngine({ wasmBinary });
  const [docA, docB] = [await engine.loadDocument(before), await engine.loadDocument(after)];
  const scale = renderScaleFor(A1_LANDSCAPE.width);
  const raster = async (doc: typeof docA): Promise<Raster> => {
    const bitmap = await doc.renderBitmap(0, scale);
    return { data: bitmap.data, width: bitmap.width, height: bitmap.height };
  };
  let pair: [Raster, Raster] = [await raster(docA), await raster(docB)];
  const compareMs = await bestMs(5, async () => {
    pair = [await raster(docA), await raster(docB)];
    computeVersionDiff(pair[0], pair[1], { regions: true });
  });
  const popplerMs = await bestMs(5, () => {
    for (const file of [beforeFile, afterFile])
      execFileSync("pdftoppm", ["-scale-to-x", String(COMPARE_RASTER_WIDTH), "-scale-to-y", "-1", "-singlefile", file, join(dir, "p")]);
  });
  const compareRatio = compareMs / popplerMs;
  report(`compare two A1 pages at ${COMPARE_RASTER_WIDTH} px vs pdftoppm rendering both`, compareRatio, "≤ 1.5", compareRatio <= 1.5,
    `ours ${fmt(compareMs)}, pdftoppm ${fmt(popplerMs)}, ${pair[0].width}×${pair[0].height}`);

  const diffMs = await bestMs(7, () => computeVersionDiff(pair[0], pair[1], { regions: true }));
  const { width, height } = pair[0];
  // Each side makes a fresh overlay, as a comparison shown to the user needs.
  const pixelmatchMs = await bestMs(7, () =>
    pixelmatch(pair[0].data, pair[1].data, new Uint8Array(width * height * 4), width, height, { threshold: 0.1 }));
  const diffRatio = pixelmatchMs / diffMs;
  report("difference with regions vs pixelmatch", diffRatio, "≥ 4", diffRatio >= 4, `ours ${fmt(diffMs)}, pixelmatch ${fmt(pixelmatchMs)}`);
  docA.close();
  docB.close();
  engine.dispose();

  // 2. The enrichment's work over 20-page A1 files as its PDF path does it: content hashes,
  // every page of both rendered at scale 1, raster hashes and the exact-v1 difference,
  // page by page.
  const from = await pages(before, 20);
  const to = await pages(after, 20);
  const fromFile = join(dir, "from.pdf");
  const toFile = join(dir, "to.pdf");
  writeFileSync(fromFile, from);
  writeFileSync(toFile, to);
  const hashing = await loadHashing();
  let peakGrowth = 0;
  const enrich = async () => {
    const base = process.memoryUsage().rss;
    const watch = setInterval(() => (peakGrowth = Math.max(peakGrowth, process.memoryUsage().rss - base)), 5);
    try {
      await Promise.all([hashing.contentHashExactV1(from), hashing.contentHashExactV1(to)]);
      const opened = await createPDFEngine({ wasmBinary });
      const [a, b] = await Promise.all([opened.loadDocument(from), opened.loadDocument(to)]);
      const profile = { algorithm: "exact-v1", renderer: "pdfium-2.1.13", source_format: "pdf", scale: 1, color_space: "rgba8", ink_threshold: 160, page_pairing: "index", registration: "none" } as const;
      const stream = new hashing.ExactV1PairStream(profile, hashing.EXACT_V1_INK_THRESHOLD);
      try {
        for (let i = 0; i < a.pageCount; i++) {
          const [x, y] = await Promise.all([a.renderBitmap(i, 1), b.renderBitmap(i, 1)]);
          await stream.addPair(x, y);
          peakGrowth = Math.max(peakGrowth, process.memoryUsage().rss - base);
        }
        stream.finish();
      } finally {
        stream.close();
        a.close();
        b.close();
        opened.dispose();
      }
    } finally {
      clearInterval(watch);
    }
  };
  await enrich();
  peakGrowth = 0;
  const enrichMs = await bestMs(2, enrich);
  const toolMs = await bestMs(2, () => {
    for (const file of [fromFile, toFile]) execFileSync("pdftoppm", ["-r", "72", file, join(dir, "r")]);
    execFileSync("sha256sum", [fromFile, toFile]);
  });
  const enrichRatio = enrichMs / toolMs;
  report("enrich a 20-page A1 pair vs pdftoppm -r 72 + sha256sum", enrichRatio, "≤ 2", enrichRatio <= 2, `ours ${fmt(enrichMs)}, tools ${fmt(toolMs)}`);
  const pairBytes = 2 * A1_LANDSCAPE.width * A1_LANDSCAPE.height * 4;
  const memoryRatio = peakGrowth / pairBytes;
  report("enrichment peak memory growth vs one pair's RGBA", memoryRatio, "≤ 4", memoryRatio <= 4,
    `peak growth ${(peakGrowth / 2 ** 20).toFixed(0)} MiB, one pair ${(pairBytes / 2 ** 20).toFixed(0)} MiB`);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
finish();
