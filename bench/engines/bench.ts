// Benchmarks of the document engine. Prints each measurement with its ratio against
// the target; exits 1 when a target is missed.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import pixelmatch from "pixelmatch";
import { canonicalJson, rasterHashExactV1, type RenderProfile } from "../../web/documents/exact/exactV1";
import { createPDFEngine } from "../../web/documents/pdfDocument";
import { computeVersionDiff } from "../../web/documents/versionDiff";
import { bestMs, finish, report } from "../support/measure";

const [nativeBench] = process.argv.slice(2);
if (!nativeBench) throw new Error("usage: bench.ts NATIVE_BENCH_BINARY");

const A1 = { width: 2384, height: 1684 };
const ROUNDS = 11;
const work = mkdtempSync(join(tmpdir(), "nv-bench-engines-"));

interface CoreExports {
  memory: WebAssembly.Memory;
  _initialize(): void;
  nv_alloc(size: number): number;
  nv_diff(...args: number[]): number;
}

/** The WebAssembly build's difference alone, on rasters already in its memory, like the native timing. */
async function wasmCoreDiffMs(before: Uint8ClampedArray, after: Uint8ClampedArray): Promise<number> {
  const bytes = readFileSync(new URL("../../build/wasm/norvane-engines.wasm", import.meta.url));
  const { instance } = await WebAssembly.instantiate(bytes, {
    env: { emscripten_notify_memory_growth: () => {} },
    wasi_snapshot_preview1: { proc_exit: () => { throw new Error("engine exited"); } },
  });
  const core = instance.exports as unknown as CoreExports;
  core._initialize();
  const [b, a, overlay, colors] = [before.length, after.length, before.length, 16].map((n) => core.nv_alloc(n));
  new Uint8Array(core.memory.buffer).set(before, b);
  new Uint8Array(core.memory.buffer).set(after, a);
  new Uint8Array(core.memory.buffer).set([110, 110, 110, 90, 220, 38, 38, 255, 37, 99, 235, 255, 0, 0, 0, 0], colors);
  return bestMs(ROUNDS, () => core.nv_diff(b!, before.length, a!, after.length, A1.width, A1.height, 160, colors!, overlay!, 1, 8, 24, 200));
}

/** A drawing-like A1 raster: a grid, boxes and diagonals; the revision moves and adds some. */
function drawing(revised: boolean): Uint8ClampedArray {
  const { width, height } = A1;
  const data = new Uint8ClampedArray(width * height * 4).fill(255);
  const ink = (x: number, y: number) => {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    data.fill(0, (y * width + x) * 4, (y * width + x) * 4 + 3);
  };
  for (let y = 0; y < height; y += 48) for (let x = 0; x < width; x++) ink(x, y);
  for (let x = 0; x < width; x += 48) for (let y = 0; y < height; y++) ink(x, y);
  const shift = revised ? 6 : 0;
  for (let box = 0; box < 60; box++) {
    const x0 = (box * 389) % (width - 200), y0 = (box * 211) % (height - 150) + (box % 3 === 0 ? shift : 0);
    for (let x = x0; x < x0 + 150; x++) for (let y = y0; y < y0 + 4; y++) ink(x, y);
  }
  for (let i = 0; i < width; i++) ink(i, Math.floor(i * 0.7));
  if (revised) for (let i = 0; i < 900; i++) ink(400 + i, 1200 - Math.floor(i / 3));
  return data;
}

/** A heavy vector sheet: thousands of polylines and curves, as CAD exports write them. */
function heavyVectorPdf(): Uint8Array {
  const ops: string[] = ["0.3 w 1 J 1 j"];
  let seed = 12345;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const coord = (v: number) => v.toFixed(2);
  for (let path = 0; path < 6000; path++) {
    let x = next() * A1.width, y = next() * A1.height;
    const parts = [`${coord(x)} ${coord(y)} m`];
    for (let segment = 0; segment < 25; segment++) {
      const nx = x + next() * 40 - 20, ny = y + next() * 40 - 20;
      parts.push(segment % 6 === 5
        ? `${coord(x + 5)} ${coord(y + 8)} ${coord(nx - 8)} ${coord(ny + 5)} ${coord(nx)} ${coord(ny)} c`
        : `${coord(nx)} ${coord(ny)} l`);
      x = nx;
      y = ny;
    }
    ops.push(`${parts.join(" ")} S`);
  }
  const content = ops.join("\n");
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${A1.width} ${A1.height}] /Contents 4 0 R >>`,
    `<< /Length ${content.length} >>\nstream\n${content}\nendstream`,
  ];
  let out = "%PDF-1.7\n";
  const offsets: number[] = [];
  objects.forEach((body, i) => {
    offsets.push(out.length);
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  out += offsets.map((offset) => `${String(offset).padStart(10, "0")} 00000 n \n`).join("");
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return new TextEncoder().encode(out);
}

try {
  const before = { data: drawing(false), ...A1 };
  const after = { data: drawing(true), ...A1 };
  const profile: RenderProfile = {
    algorithm: "exact-v1", renderer: "pdfium-2.1.13", source_format: "pdf", scale: 1,
    color_space: "rgba8", ink_threshold: 160, page_pairing: "index", registration: "none",
  };

  writeFileSync(join(work, "before.rgba"), before.data);
  writeFileSync(join(work, "after.rgba"), after.data);
  const native = JSON.parse(execFileSync(nativeBench, [
    join(work, "before.rgba"), join(work, "after.rgba"), String(A1.width), String(A1.height), String(ROUNDS),
    canonicalJson(profile),
  ], { encoding: "utf8" })) as { diff_ms: number; hash_ms: number; hash: string };

  const wasmDiff = await wasmCoreDiffMs(before.data, after.data);
  const wrapperDiff = await bestMs(ROUNDS, () => computeVersionDiff(before, after, { regions: true }));
  const output = new Uint8ClampedArray(before.data.length);
  const pixelmatchMs = await bestMs(ROUNDS, () => pixelmatch(before.data, after.data, output, A1.width, A1.height));
  let wasmHash = "";
  const wasmHashMs = await bestMs(ROUNDS, async () => {
    wasmHash = await rasterHashExactV1([before, after], profile);
  });
  if (wasmHash !== native.hash) throw new Error(`raster hashes differ: wasm ${wasmHash}, native ${native.hash}`);

  const fmt = (ms: number) => `${ms.toFixed(1)} ms`;
  report("A1 pixel difference, pixelmatch / WebAssembly", pixelmatchMs / wasmDiff, "≥ 4", pixelmatchMs / wasmDiff >= 4,
    `wasm ${fmt(wasmDiff)}, pixelmatch ${fmt(pixelmatchMs)}`);
  console.log(`A1 pixel difference through computeVersionDiff (copies in and out), pixelmatch / it: ${
    (pixelmatchMs / wrapperDiff).toFixed(2)}× (for information)  [computeVersionDiff ${fmt(wrapperDiff)}, pixelmatch ${fmt(pixelmatchMs)}]`);
  report("A1 pixel difference, WebAssembly / native", wasmDiff / native.diff_ms, "≤ 1.5", wasmDiff / native.diff_ms <= 1.5,
    `wasm ${fmt(wasmDiff)}, native ${fmt(native.diff_ms)}`);
  report("A1 raster hash of two pages, WebAssembly / native", wasmHashMs / native.hash_ms, "≤ 1.5",
    wasmHashMs / native.hash_ms <= 1.5, `wasm ${fmt(wasmHashMs)}, native ${fmt(native.hash_ms)}`);

  const pdf = heavyVectorPdf();
  const pdfPath = join(work, "heavy.pdf");
  writeFileSync(pdfPath, pdf);
  const require = createRequire(import.meta.url);
  const wasmBinary = readFileSync(require.resolve("@hyzyla/pdfium/pdfium.wasm")).buffer as ArrayBuffer;
  const initStart = performance.now();
  const engine = await createPDFEngine({ wasmBinary });
  const initMs = performance.now() - initStart;
  const pdfiumMs = await bestMs(3, async () => {
    const doc = await engine.loadDocument(pdf);
    try {
      await doc.renderBitmap(0, 1);
    } finally {
      doc.close();
    }
  });
  engine.dispose();
  const popplerMs = await bestMs(3, () =>
    execFileSync("pdftoppm", ["-r", "72", "-f", "1", "-l", "1", pdfPath, join(work, "page")]),
  );
  report("First page of a heavy vector A1 sheet at 72 dpi, PDFium / pdftoppm", pdfiumMs / popplerMs, "≤ 1.5",
    pdfiumMs / popplerMs <= 1.5, `PDFium ${fmt(pdfiumMs)} (engine start ${fmt(initMs)} once), pdftoppm ${fmt(popplerMs)}`);
} finally {
  rmSync(work, { recursive: true, force: true });
}
finish();
