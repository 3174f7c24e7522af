// The first shell render in real Chromium given out as the desktop shell (a stand-in bridge
// that answers every command), with the offline self-test and its real probes running,
// against the same application built with the self-test stubbed, loaded alternately in one
// run. Prints the median time to the first render against a 1.2× target.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { Plugin } from "vite";
import { STAND_INS, buildApplication, repo } from "../../tests/support/app-build";
import { median, timeFirstRenders, type RenderedBuild } from "./first-render";

const LOADS = 15;
const TARGET = 1.2;
const spikeModule = resolve(repo, "web/app/offline-spike.ts");

function stubSelfTest(): Plugin {
  return {
    name: "stub-self-test",
    enforce: "pre",
    load: (id) => (id === spikeModule ? "export const runOfflineSpike = async () => {};" : undefined),
  };
}

const workDir = mkdtempSync(join(tmpdir(), "nv-self-test-bench-"));
const builds: RenderedBuild[] = [
  { label: "self-test running", dir: join(workDir, "running"), times: [] },
  { label: "stubbed", dir: join(workDir, "stubbed"), times: [] },
];
let missed = false;
try {
  await buildApplication(builds[0]!.dir, STAND_INS);
  await buildApplication(builds[1]!.dir, STAND_INS, [stubSelfTest()]);
  await timeFirstRenders(builds, LOADS, (context) =>
    context.addInitScript(() => {
      (window as unknown as { __NORVANE__: unknown }).__NORVANE__ = { invoke: async () => null };
    }),
  );
  const [running, stubbed] = builds.map((b) => median(b.times)) as [number, number];
  const ratio = running / stubbed;
  missed = ratio > TARGET;
  console.log(`first desktop shell render, median of ${LOADS}: self-test ${running.toFixed(1)} ms · stubbed ${stubbed.toFixed(1)} ms · ${ratio.toFixed(2)}× (target ${TARGET}×) ${missed ? "MISSED" : "ok"}`);
} finally {
  rmSync(workDir, { recursive: true, force: true });
}
process.exit(missed ? 1 : 0);
