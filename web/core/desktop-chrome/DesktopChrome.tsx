// The desktop shell's overlay: the version banner and the update pills. Draws nothing
// while there is nothing to say.
import { useCallback, useEffect, useState, useSyncExternalStore } from "react";
import { dictionaryFor } from "../../text/dictionary";
import { useLang } from "../../text/lang";
import { settings } from "../config";
import { getAppVersion } from "../diag/build-info";
import { checkVersionGate, DEFAULT_GATE_RESULT, type GateResult } from "../diag/version-gate";
import { useConfirm } from "../feedback/confirm";
import { pageUpdater, UPDATE_INTERVAL_MS, type Updater } from "./updater-store";
import styles from "./DesktopChrome.module.css";

function useVersionGate(): GateResult {
  const [gate, setGate] = useState<GateResult>(DEFAULT_GATE_RESULT);
  useEffect(() => {
    let mounted = true;
    const run = async () => {
      const result = await checkVersionGate({
        manifestUrl: `${settings.webOrigin}/app-version.json`,
        currentVersion: getAppVersion(),
      });
      if (mounted) setGate(result);
    };
    void run();
    const timer = setInterval(() => void run(), UPDATE_INTERVAL_MS);
    return () => {
      mounted = false;
      clearInterval(timer);
    };
  }, []);
  return gate;
}

export function DesktopChromeView({ updater }: { updater: Updater }) {
  const texts = dictionaryFor(useLang().lang).desktopChrome;
  const confirm = useConfirm();
  const update = useSyncExternalStore(updater.subscribe, updater.state);
  const gate = useVersionGate();

  useEffect(() => updater.startUpdater(), [updater]);

  const restart = useCallback(
    () =>
      void updater.installUpdateAndRelaunch(() =>
        confirm({
          title: texts.leaveTitle,
          message: texts.leaveMessage,
          confirmLabel: texts.leaveConfirm,
          danger: true,
        }),
      ),
    [updater, confirm, texts],
  );

  const ready = update.phase === "ready" ? update : undefined;
  return (
    <>
      {gate.syncBlocked && (
        <div className={styles.banner} role="status">
          <span className={styles.bannerText}>{gate.notice || texts.syncPaused}</span>
          {ready && (
            <button type="button" className={styles.bannerButton} disabled={ready.installing} onClick={restart}>
              {texts.restart}
            </button>
          )}
        </div>
      )}
      {update.phase === "downloading" && (
        <div className={`${styles.pill} ${styles.progress}`} role="status">
          {texts.downloading}
          {update.percent === undefined ? "…" : ` ${update.percent}%`}
        </div>
      )}
      {ready && (
        <button
          type="button"
          className={`${styles.pill} ${styles.ready}`}
          title={ready.notes || undefined}
          disabled={ready.installing}
          onClick={restart}
        >
          <span className={styles.dot} aria-hidden="true" />
          {texts.restart} · v{ready.version}
        </button>
      )}
    </>
  );
}

export default function DesktopChrome() {
  return <DesktopChromeView updater={pageUpdater} />;
}
