// The page's one updater: checks, downloads and keeps a newer release until the user
// restarts into it. It outlives the chrome view, so a remount shows the same state.
import { diagInfo, diagWarn } from "../diag/log";
import { loadBridge } from "../platform/load-bridge";
import type { UpdaterBridge } from "./updater-bridge";

export type UpdaterState =
  | { phase: "idle" }
  | { phase: "checking" }
  | { phase: "downloading"; version: string; percent: number | undefined }
  | { phase: "ready"; version: string; notes: string; installing: boolean };

export const UPDATE_INTERVAL_MS = 4 * 60 * 60 * 1000;
const TAG = "updater";

interface Downloaded {
  updateRid: number;
  bytesRid: number;
}

export interface Updater {
  state(): UpdaterState;
  subscribe(subscriber: (next: UpdaterState) => void): () => void;
  checkForUpdate(): Promise<void>;
  /**
   * Installs the downloaded update and restarts into it. `confirmLeave` is asked first
   * when a screen guards unsaved work, since the restart ends the page.
   */
  installUpdateAndRelaunch(confirmLeave: () => Promise<boolean>): Promise<void>;
  /** Checks now and every four hours for the rest of the page's life; once per page. */
  startUpdater(): void;
}

const loadShellUpdater = (): Promise<UpdaterBridge> =>
  loadBridge(
    () => import("./updater-bridge"),
    (module) => module.desktopUpdater(),
    "데스크톱 셸의 업데이트 플러그인을 불러올 수 없습니다",
  );

/** The host rejects with its text as a string; everything else carries a message. */
function failureText(error: unknown): string {
  if (typeof error === "string") return error;
  return error instanceof Error ? error.message : String(error);
}

async function release(bridge: UpdaterBridge, rids: readonly (number | undefined)[]): Promise<void> {
  for (const rid of rids) {
    if (rid === undefined) continue;
    try {
      await bridge.close(rid);
    } catch {
      // A handle the host already dropped needs no release.
    }
  }
}

export function downloadPercent(received: number, total: number): number | undefined {
  return total > 0 ? Math.min(100, Math.round((received / total) * 100)) : undefined;
}

/** A cancelled, cancelable beforeunload means some screen holds unsaved work. */
function leaveGuardArmed(): boolean {
  const probe = new Event("beforeunload", { cancelable: true });
  window.dispatchEvent(probe);
  return probe.defaultPrevented;
}

export function createUpdater(loadUpdater: () => Promise<UpdaterBridge> = loadShellUpdater): Updater {
  let state: UpdaterState = { phase: "idle" };
  let downloaded: Downloaded | undefined;
  let started = false;
  const subscribers = new Set<(next: UpdaterState) => void>();

  const publish = (next: UpdaterState) => {
    state = next;
    for (const subscriber of [...subscribers]) subscriber(next);
  };

  const checkForUpdate = async () => {
    // A check while one runs, or once an update is found, would only repeat it.
    if (state.phase !== "idle") return;
    publish({ phase: "checking" });
    let bridge: UpdaterBridge | undefined;
    let updateRid: number | undefined;
    try {
      bridge = await loadUpdater();
      const found = await bridge.check();
      if (!found) {
        publish({ phase: "idle" });
        return;
      }
      updateRid = found.rid;
      const { version } = found;
      const notes = found.body ?? "";
      let total = 0;
      let received = 0;
      publish({ phase: "downloading", version, percent: undefined });
      const bytesRid = await bridge.download(found.rid, (message) => {
        if (message.event === "Started") {
          total = message.data.contentLength ?? 0;
        } else if (message.event === "Progress") {
          received += message.data.chunkLength;
          publish({ phase: "downloading", version, percent: downloadPercent(received, total) });
        }
      });
      downloaded = { updateRid: found.rid, bytesRid };
      publish({ phase: "ready", version, notes, installing: false });
      diagInfo(TAG, `v${version} 다운로드 완료 — 재시작 시 적용`);
    } catch (error) {
      diagWarn(TAG, `업데이트 확인 실패(비치명적): ${failureText(error)}`);
      if (bridge) await release(bridge, [updateRid]);
      publish({ phase: "idle" });
    }
  };

  const installUpdateAndRelaunch = async (confirmLeave: () => Promise<boolean>) => {
    const target = downloaded;
    if (!target || state.phase !== "ready" || state.installing) return;
    const ready = state;
    publish({ ...ready, installing: true });
    let bridge: UpdaterBridge | undefined;
    try {
      if (leaveGuardArmed() && !(await confirmLeave())) {
        publish({ ...ready, installing: false });
        return;
      }
      bridge = await loadUpdater();
      await bridge.install(target.updateRid, target.bytesRid);
      await bridge.restart();
    } catch (error) {
      diagWarn(TAG, `설치/재시작 실패: ${failureText(error)}`);
      downloaded = undefined;
      if (bridge) await release(bridge, [target.updateRid, target.bytesRid]);
      publish({ phase: "idle" });
    }
  };

  return {
    state: () => state,
    subscribe: (subscriber) => {
      subscribers.add(subscriber);
      return () => void subscribers.delete(subscriber);
    },
    checkForUpdate,
    installUpdateAndRelaunch,
    startUpdater: () => {
      if (started) return;
      started = true;
      void checkForUpdate();
      setInterval(() => void checkForUpdate(), UPDATE_INTERVAL_MS);
    },
  };
}

/** The page's updater. */
export const pageUpdater: Updater = createUpdater();
export const { checkForUpdate, installUpdateAndRelaunch, startUpdater } = pageUpdater;
