// The self-test's step runner: each step timed and caught on its own, in order.

export type StepFields = Record<string, unknown>;
export type StepResult = ({ ok: true } & StepFields & { ms: number }) | { ok: false; ms: number; error: string };
export type Step = readonly [name: string, run: () => Promise<StepFields>];

/** "TypeError: x is not a function" for an error, its text for anything else. */
export function errorText(error: unknown): string {
  if (error instanceof Error) return `${error.name}: ${error.message}`;
  return String(error);
}

export async function runSteps(steps: readonly Step[], now: () => number = () => performance.now()): Promise<Record<string, StepResult>> {
  const results: Record<string, StepResult> = {};
  for (const [name, run] of steps) {
    const started = now();
    try {
      const fields = await run();
      results[name] = { ok: true, ms: Math.round(now() - started), ...fields };
    } catch (error) {
      results[name] = { ok: false, ms: Math.round(now() - started), error: errorText(error) };
    }
  }
  return results;
}
