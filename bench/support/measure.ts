// Measuring helpers shared by the benchmarks.

/** The fastest of `rounds` runs, in milliseconds. */
export async function bestMs(rounds: number, run: () => unknown): Promise<number> {
  let best = Infinity;
  for (let i = 0; i < rounds; i++) {
    const start = performance.now();
    await run();
    best = Math.min(best, performance.now() - start);
  }
  return best;
}

/** The value at fraction `p` (0..1) of ascending `sorted` samples. */
export function percentile(sorted: readonly number[], p: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))]!;
}

let missed = false;

/** Prints one measurement with its ratio against its target and remembers a miss. */
export function report(name: string, ratio: number, target: string, ok: boolean, detail: string): void {
  if (!ok) missed = true;
  console.log(`${name}: ${ratio.toFixed(2)}× (target ${target}) ${ok ? "ok" : "MISSED"}  [${detail}]`);
}

/** Ends the benchmark: status 1 when any target was missed. */
export function finish(): never {
  process.exit(missed ? 1 : 0);
}
