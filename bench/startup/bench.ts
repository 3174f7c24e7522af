// The first shell render in real Chromium with both full dictionaries, against the same
// application built with them stubbed (every namespace a stand-in that reads as one dot, every
// flat family empty), loaded alternately in one run. Prints the median time to the first
// render of the root against a 1.2× target, and the entry chunk's size in each build.
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { gzipSync } from "node:zlib";
import type { Plugin } from "vite";
import { STAND_INS, buildApplication, repo } from "../../tests/support/app-build";
import { median, timeFirstRenders, type RenderedBuild } from "./first-render";

const LOADS = 15;
const TARGET = 1.2;
const flatParts = ["core", "catalog", "templates"].map((part) => resolve(repo, `web/text/flat/${part}.ts`));
const NAMESPACE = /^export const (\w+) = defineNamespace\(/gm;

// A callable stand-in: any member is the stand-in again, a call or a text conversion gives "·".
const STAND_IN = `const leaf = new Proxy(function () { return "·"; }, {
  get(_t, key) { return key === Symbol.toPrimitive || key === "toString" || key === "valueOf" ? () => "·" : leaf; },
});
const stub = { ko: leaf, en: leaf };`;

/** Loads every namespace module and the flat families as stand-ins with the same export names. */
function stubDictionaries(): Plugin {
  return {
    name: "stub-dictionaries",
    enforce: "pre",
    load(id) {
      if (flatParts.includes(id)) return "export {};";
      if (!id.startsWith(resolve(repo, "web")) || !id.endsWith(".ts")) return undefined;
      const names = [...readFileSync(id, "utf8").matchAll(NAMESPACE)].map((m) => m[1]!);
      if (names.length === 0) return undefined;
      return `${STAND_IN}\n${names.map((n) => `export const ${n} = stub;`).join("\n")}`;
    },
  };
}

/** The entry module and the modules the entry document preloads beside it: what loads before the first render. */
function entryChunk(dir: string): { files: number; bytes: number; gzip: number } {
  const html = readFileSync(join(dir, "index.html"), "utf8");
  const srcs = [
    ...html.matchAll(/<script type="module"[^>]*src="([^"]+)"/g),
    ...html.matchAll(/<link rel="modulepreload"[^>]*href="([^"]+)"/g),
  ].map((m) => m[1]!);
  if (srcs.length === 0) throw new Error(`no entry module in ${dir}/index.html`);
  const bytes = srcs.map((src) => readFileSync(join(dir, src)));
  return { files: srcs.length, bytes: bytes.reduce((n, b) => n + b.length, 0), gzip: bytes.reduce((n, b) => n + gzipSync(b).length, 0) };
}

const kib = (n: number) => `${(n / 1024).toFixed(1)} KiB`;

const workDir = mkdtempSync(join(tmpdir(), "nv-startup-bench-"));
const builds: RenderedBuild[] = [
  { label: "full dictionaries", dir: join(workDir, "full"), times: [] },
  { label: "stubbed", dir: join(workDir, "stubbed"), times: [] },
];
let missed = false;
try {
  await buildApplication(builds[0]!.dir, STAND_INS);
  await buildApplication(builds[1]!.dir, STAND_INS, [stubDictionaries()]);
  await timeFirstRenders(builds, LOADS);
  const [full, stubbed] = builds.map((b) => median(b.times)) as [number, number];
  const ratio = full / stubbed;
  if (ratio > TARGET) missed = true;
  console.log(`first shell render, median of ${LOADS}: full ${full.toFixed(1)} ms · stubbed ${stubbed.toFixed(1)} ms · ${ratio.toFixed(2)}× (target ${TARGET}×) ${ratio > TARGET ? "MISSED" : "ok"}`);
  for (const b of builds) {
    const chunk = entryChunk(b.dir);
    console.log(`entry chunk with ${b.label} (${chunk.files} modules with its preloads): ${kib(chunk.bytes)} (${kib(chunk.gzip)} gzip)`);
  }
} finally {
  rmSync(workDir, { recursive: true, force: true });
}
process.exit(missed ? 1 : 0);
