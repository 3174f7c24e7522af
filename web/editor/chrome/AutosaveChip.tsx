import { Icon } from "../../core/ui/icon";
import { useDictionary } from "../../text/lang";
import type { AutosaveStatus } from "../controller/saveScheduler";
import styles from "./chrome.module.css";

export function AutosaveChip({ status, onRetry }: { status: AutosaveStatus; onRetry(): void }) {
  const d = useDictionary();
  if (status === "error") {
    return (
      <button type="button" className={styles.chip} data-state="error" title={d.file.autoSaveErrorTip} onClick={onRetry}>
        <Icon name="info" size={14} />
        {d.file.autoSaveError}
      </button>
    );
  }
  return (
    <span className={styles.chip} data-state={status} title={d.ax1.savedTip}>
      <Icon name={status === "saving" ? "reset" : "check"} size={14} />
      {status === "saving" ? d.file.autoSaving : d.file.autoSaved}
    </span>
  );
}
