// The document bar over the canvas: file, pages, collaboration slot, scale, snap, view and save.
import type { ReactNode } from "react";
import { Icon } from "../../core/ui/icon";
import { KEEP_CLEAR_ATTRIBUTE } from "../../core/ui/overlay/placement";
import { Badge } from "../../core/ui/scoped/Badge";
import { IconButton } from "../../core/ui/scoped/IconButton";
import { useDictionary } from "../../text/lang";
import type { AutosaveStatus, DeviceSaveState } from "../controller/saveScheduler";
import { AutosaveChip } from "./AutosaveChip";
import styles from "./chrome.module.css";

export interface DocBarProps {
  fileName: string;
  /** 1-based. */
  page: number;
  pageCount: number;
  /** Receives the 0-based page index. */
  onPageChange(index: number): void;
  scaleApplied: boolean;
  scaleLabel?: string;
  onResetView(): void;
  onSave?: () => void;
  hideSave?: boolean;
  saveStatus?: AutosaveStatus;
  onSaveRetry?: () => void;
  /** Present while saves go to this device only. */
  saveDevice?: DeviceSaveState | null;
  snapEnabled?: boolean;
  onToggleSnap?: () => void;
  rightSlot?: ReactNode;
}

export function DocBar({
  fileName, page, pageCount, onPageChange, scaleApplied, scaleLabel = "1:200", onResetView, onSave, hideSave, saveStatus,
  onSaveRetry, saveDevice = null, snapEnabled = true, onToggleSnap, rightSlot,
}: DocBarProps) {
  const d = useDictionary();
  const t = d.editorChrome;
  const bar = d.ax1;
  return (
    <div className={styles.docBar} role="toolbar" aria-label={fileName} {...{ [KEEP_CLEAR_ATTRIBUTE]: "" }}>
      <span className={styles.fileName} title={fileName}>
        <Icon name="folder" size={16} />
        <span>{fileName}</span>
      </span>
      <span className={styles.pager}>
        <button type="button" className={styles.pageButton} aria-label={t.prevPage} disabled={page <= 1} onClick={() => onPageChange(page - 2)}>
          ‹
        </button>
        <span>{`${bar.page} ${page}/${pageCount}`}</span>
        <button type="button" className={styles.pageButton} aria-label={t.nextPage} disabled={page >= pageCount} onClick={() => onPageChange(page)}>
          ›
        </button>
      </span>
      <span className={styles.spacer} />
      {rightSlot}
      {scaleApplied ? (
        <Badge variant="success" withDot>{`${bar.scaleSet} ${scaleLabel}`}</Badge>
      ) : (
        <Badge>{bar.scaleUnset}</Badge>
      )}
      {onToggleSnap && (
        <IconButton icon="magnet" size="sm" label={snapEnabled ? d.snap.toggleOn : d.snap.toggleOff} active={snapEnabled} onClick={onToggleSnap} />
      )}
      <IconButton icon="reset" size="sm" label={bar.resetView} onClick={onResetView} />
      {saveStatus !== undefined && onSaveRetry ? (
        <AutosaveChip status={saveStatus} onRetry={onSaveRetry} device={saveDevice} />
      ) : (
        !hideSave && onSave && <IconButton icon="save" size="sm" label={bar.savedTip} onClick={onSave} />
      )}
    </div>
  );
}
