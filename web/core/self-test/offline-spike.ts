// The desktop offline self-test: once per page in the desktop shell, after the first render,
// it measures what the web view offers for offline work and writes a report file.
import { diagLog } from "../diag/log";
import type { PlatformKind } from "../platform/detect";
import { errorText, runSteps, type Step, type StepResult } from "./steps";

export const SPIKE_REPORT_PATH = "/tmp/norvane-m0-spike.json";
export const SPIKE_MARKER = "DV_SPIKE_RESULT";

export interface SpikeReport {
  kind: "norvane-m0-offline-spike";
  startedAtIso: string;
  appVersion: string;
  platform: PlatformKind;
  steps: Record<string, StepResult>;
}

export interface OfflineSpikeDeps {
  platform: () => PlatformKind;
  appVersion: () => string;
  steps: () => Step[];
  writeFile: (path: string, bytes: Uint8Array) => Promise<void>;
  /** Where the report goes; the shell's setting, else the product's own path. */
  reportPath?: () => string | undefined;
  /** Resolves once the page had its chance to render. */
  yieldFirst?: () => Promise<void>;
  log?: typeof diagLog;
}

/** After the next frame (or a moment, where frames are not drawn), so start-up renders first. */
export function afterFirstFrame(): Promise<void> {
  return new Promise((resolve) => {
    const go = () => setTimeout(resolve, 0);
    const fallback = setTimeout(go, 1000);
    if (typeof requestAnimationFrame === "function")
      requestAnimationFrame(() => {
        clearTimeout(fallback);
        go();
      });
  });
}

/** One page's self-test: the returned function runs it at most once and never fails. */
export function createOfflineSpike(deps: OfflineSpikeDeps): () => Promise<void> {
  let started = false;
  const log = deps.log ?? diagLog;
  return async () => {
    if (started) return;
    started = true;
    try {
      if (deps.platform() !== "desktop") return;
      await (deps.yieldFirst ?? afterFirstFrame)();
      const startedAtIso = new Date().toISOString();
      const report: SpikeReport = {
        kind: "norvane-m0-offline-spike",
        startedAtIso,
        appVersion: deps.appVersion(),
        platform: deps.platform(),
        steps: await runSteps(deps.steps()),
      };
      const text = JSON.stringify(report, null, 2);
      let writeError: string | null = null;
      const reportPath = deps.reportPath?.() ?? SPIKE_REPORT_PATH;
      try {
        await deps.writeFile(reportPath, new TextEncoder().encode(text));
      } catch (error) {
        writeError = errorText(error) || "?";
      }
      console.info(SPIKE_MARKER, text);
      if (writeError === null) log("info", "spike", `M0 오프라인 스파이크 리포트 기록 완료: ${reportPath}`, report);
      else log("warn", "spike", `M0 오프라인 스파이크 리포트 파일 기록 실패(capabilities 회귀 신호): ${writeError}`, report);
    } catch (error) {
      console.warn("offline spike failed", error);
    }
  };
}
