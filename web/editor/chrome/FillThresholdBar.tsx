import { useId } from "react";
import { useDictionary } from "../../text/lang";
import styles from "./chrome.module.css";

export const FILL_THRESHOLD_RANGE = { min: 40, max: 220 } as const;

/** The fill tool's edge sensitivity; the slider keeps to a range that gives usable regions. */
export function FillThresholdBar({ threshold, onThresholdChange }: { threshold: number; onThresholdChange(value: number): void }) {
  const t = useDictionary().dynamicFill;
  const id = useId();
  return (
    <div className={styles.toolBar} role="group" aria-label={t.title}>
      <strong>{t.title}</strong>
      <span className={styles.muted}>{t.hint}</span>
      <label htmlFor={id}>{t.tolerance}</label>
      <input
        id={id}
        type="range"
        min={FILL_THRESHOLD_RANGE.min}
        max={FILL_THRESHOLD_RANGE.max}
        step={1}
        value={Math.max(FILL_THRESHOLD_RANGE.min, Math.min(FILL_THRESHOLD_RANGE.max, threshold))}
        onChange={(event) => onThresholdChange(Number(event.target.value))}
      />
      <output htmlFor={id}>{threshold}</output>
    </div>
  );
}
