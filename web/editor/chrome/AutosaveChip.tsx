import { Icon } from "../../core/ui/icon";
import type { Dictionary } from "../../text/dictionary";
import { useDictionary } from "../../text/lang";
import type { AutosaveStatus, DeviceSaveState } from "../controller/saveScheduler";
import styles from "./chrome.module.css";

/** Saved text: the device's own words while edits wait there for the next sync. */
function savedText(d: Dictionary, device: DeviceSaveState | null): { text: string; tip: string } {
  if (!device) return { text: d.file.autoSaved, tip: d.ax1.savedTip };
  if (device.pending === 0) return { text: d.file.autoSaved, tip: d.status.savedOffline };
  const text = device.pending === null ? d.file.autoSavedDevice : d.file.autoSavedDevicePending(device.pending);
  return { text, tip: d.status.savedOffline };
}

export function AutosaveChip({ status, onRetry, device = null }: { status: AutosaveStatus; onRetry(): void; device?: DeviceSaveState | null }) {
  const d = useDictionary();
  if (status === "error") {
    return (
      <button type="button" className={styles.chip} data-state="error" title={d.file.autoSaveErrorTip} onClick={onRetry}>
        <Icon name="info" size={14} />
        {d.file.autoSaveError}
      </button>
    );
  }
  if (status === "saving") {
    return (
      <span className={styles.chip} data-state={status} title={d.ax1.savedTip}>
        <Icon name="reset" size={14} />
        {d.file.autoSaving}
      </span>
    );
  }
  const saved = savedText(d, device);
  return (
    <span className={styles.chip} data-state={status} data-device={device ? "" : undefined} title={saved.tip}>
      <Icon name="check" size={14} />
      {saved.text}
    </span>
  );
}
