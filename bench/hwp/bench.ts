// HWP engine benchmark: a 300-page HWP opened, laid out and its text read in the WebAssembly
// build against the native build (target at most 1.5×), and the open against reading the
// same bytes from disk (a floor). Prints ratios; exits 1 when a target is missed.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { loadWasmHwpEngine } from "../../web/documents/hwp/hwpEngineWasm";
import { bestMs, finish, report } from "../support/measure";

const [nativeBench, bookPath] = process.argv.slice(2) as [string, string];
const native = JSON.parse(execFileSync(nativeBench, ["--time", bookPath], { encoding: "utf8" })) as {
  ms: number; result: number; pages: number;
};

const wasmHwpEngine = await loadWasmHwpEngine();
let result = 0;
const PARAGRAPHS_PER_READ = 256;
function openAndRead(bytes: Uint8Array): number {
  const doc = wasmHwpEngine.open(bytes);
  let chars = 0;
  const pages = wasmHwpEngine.pageCount(doc);
  for (let page = 0; page < pages; page++) chars += wasmHwpEngine.pageLayout(doc, page) ? 0 : 1;
  // Read in batches, as a page reading a whole document does.
  for (let para = 0; ; para += PARAGRAPHS_PER_READ) {
    const texts = wasmHwpEngine.paraTexts(doc, [0, para], PARAGRAPHS_PER_READ, 8000);
    for (const text of texts) chars += text.length;
    if (texts.length < PARAGRAPHS_PER_READ) break;
  }
  wasmHwpEngine.close(doc);
  return chars + pages;
}

const bytes = new Uint8Array(readFileSync(bookPath));
// Enough rounds for the JIT to settle; the best one counts.
const wasmMs = await bestMs(15, () => {
  result = openAndRead(bytes);
});
if (result !== native.result) throw new Error(`WebAssembly read ${result}, native ${native.result}`);
const readMs = await bestMs(5, () => readFileSync(bookPath));

const ratio = wasmMs / native.ms;
report("hwp 300 pages: WebAssembly vs native", ratio, "≤ 1.5", ratio <= 1.5,
  `wasm ${wasmMs.toFixed(1)} ms, native ${native.ms.toFixed(1)} ms, ${native.pages} pages, ${bytes.length} bytes`);
const floor = wasmMs / readMs;
report("hwp 300 pages: open vs reading the bytes", floor, "≥ 1 (floor)", floor >= 1,
  `open ${wasmMs.toFixed(1)} ms, read ${readMs.toFixed(3)} ms`);
finish();
