// Evaluates the operators' version manifest: outdated or switched-off builds pause
// synchronisation; viewing and marking up go on.

export interface GateResult {
  syncBlocked: boolean;
  reason: "kill_switch" | "min_unsupported" | null;
  updateAvailable: boolean;
  notice: string | null;
}

export const DEFAULT_GATE_RESULT: GateResult = Object.freeze({
  syncBlocked: false,
  reason: null,
  updateAvailable: false,
  notice: null,
});

interface Manifest {
  latest: string;
  min_supported: string;
  kill_switch: boolean;
  notice: string | null;
}

function parts(version: string): [number, number, number] {
  const numbers = version.split(".").slice(0, 3).map((part) => {
    const digits = /^\d+/.exec(part);
    return digits ? Number.parseInt(digits[0], 10) : 0;
  });
  return [numbers[0] ?? 0, numbers[1] ?? 0, numbers[2] ?? 0];
}

export function isOlderVersion(a: string, b: string): boolean {
  const pa = parts(a);
  const pb = parts(b);
  for (let i = 0; i < 3; i += 1) {
    if (pa[i] !== pb[i]) return (pa[i] ?? 0) < (pb[i] ?? 0);
  }
  return false;
}

function readManifest(value: unknown): Manifest | undefined {
  if (!value || typeof value !== "object") return undefined;
  const m = value as Record<string, unknown>;
  if (typeof m.latest !== "string" || typeof m.min_supported !== "string" || typeof m.kill_switch !== "boolean") {
    return undefined;
  }
  return {
    latest: m.latest,
    min_supported: m.min_supported,
    kill_switch: m.kill_switch,
    notice: typeof m.notice === "string" ? m.notice : null,
  };
}

export function evaluateVersionGate(current: string, manifest: unknown): GateResult {
  const m = readManifest(manifest);
  if (!m) return DEFAULT_GATE_RESULT;
  if (m.kill_switch) {
    return { syncBlocked: true, reason: "kill_switch", updateAvailable: isOlderVersion(current, m.latest), notice: m.notice };
  }
  if (isOlderVersion(current, m.min_supported)) {
    return { syncBlocked: true, reason: "min_unsupported", updateAvailable: true, notice: m.notice };
  }
  return { syncBlocked: false, reason: null, updateAvailable: isOlderVersion(current, m.latest), notice: m.notice };
}

export async function checkVersionGate(options: {
  manifestUrl: string;
  currentVersion: string;
  fetchImpl?: typeof fetch;
}): Promise<GateResult> {
  try {
    const response = await (options.fetchImpl ?? fetch)(options.manifestUrl, { cache: "no-store" });
    if (!response.ok) return DEFAULT_GATE_RESULT;
    return evaluateVersionGate(options.currentVersion, await response.json());
  } catch {
    return DEFAULT_GATE_RESULT;
  }
}
