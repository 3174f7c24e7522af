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
function openAndRead(bytes: Uint8Array): number {
  const doc = wasmHwpEngine.open(bytes);
  let chars = 0;
  const pages = wasmHwpEngine.pageCount(doc);
  for (let page = 0; page < pages; page++) chars += wasmHwpEngine.pageLayout(doc, page) ? 0 : 1;
  for (let para = 0; ; para++) {
    const text = wasmHwpEngine.paraText(doc, [0, para], 8000);
    if (text === null) break;
    chars += text.length;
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
