// The measurement legend: totals per subject of the shown markups, in a draggable panel.
import { useMemo } from "react";
import type { Calibration } from "../../markups/calibration";
import type { Markup } from "../../markups/markup";
import { formatKrw } from "../../markups/format";
import { FloatingPanel } from "../../core/ui/scoped/FloatingPanel";
import { useDictionary } from "../../text/lang";
import styles from "./chrome.module.css";
import { formatFixed2 } from "./format";
import { legendSummary, type LegendEntry } from "./legendSummary";

export interface LegendPanelProps {
  annotations: readonly Markup[];
  calibration(markup: Markup): Calibration | null | undefined;
  areaUnit: "sqm" | "pyeong";
  defaultPosition?: { x: number; y: number };
  onClose(): void;
}

export function LegendPanel({ annotations, calibration, areaUnit, defaultPosition = { x: 24, y: 96 }, onClose }: LegendPanelProps) {
  const d = useDictionary();
  const t = d.legend;
  const summary = useMemo(() => legendSummary(annotations, calibration, areaUnit, d.markupLabels), [annotations, calibration, areaUnit, d.markupLabels]);
  const unit = summary.areaUnitLabel;
  const withUnit = (count: number) => (t.unitCount ? `${count} ${t.unitCount}` : String(count));
  const line = (e: Pick<LegendEntry, "area" | "volume" | "length" | "count">) =>
    [
      e.area > 0 && `${formatFixed2(e.area)} ${unit}${e.volume > 0 ? ` · ${formatFixed2(e.volume)} ㎥` : ""}`,
      e.length > 0 && `${formatFixed2(e.length)} m`,
      e.count > 0 && withUnit(e.count),
    ]
      .filter(Boolean)
      .join(" · ");
  const { totals } = summary;
  const chips = [
    totals.area > 0 && `${formatFixed2(totals.area)} ${unit}`,
    totals.volume > 0 && `${formatFixed2(totals.volume)} ㎥`,
    totals.length > 0 && `${formatFixed2(totals.length)} m`,
    totals.count > 0 && withUnit(totals.count),
    totals.hasAmount && totals.amount > 0 && formatKrw(totals.amount),
  ].filter((chip): chip is string => !!chip);
  return (
    <FloatingPanel title={t.title} open onClose={onClose} defaultPosition={defaultPosition} width={300}>
      <div className={styles.legend}>
        <div className={styles.muted}>{t.subjects(summary.entries.length)}</div>
        {summary.entries.length === 0 ? (
          <p className={styles.muted}>{t.empty}</p>
        ) : (
          <>
            <ul className={styles.legendList}>
              {summary.entries.map((entry) => (
                <li key={entry.subject} className={styles.legendRow}>
                  <span className={styles.swatch} style={{ background: entry.color }} />
                  <span className={styles.legendText}>
                    <strong>{entry.subject}</strong>
                    <span className={styles.muted}>{line(entry)}</span>
                  </span>
                  {entry.hasAmount && <span>{formatKrw(entry.amount)}</span>}
                </li>
              ))}
            </ul>
            <footer className={styles.legendFoot}>
              <strong>{t.total}</strong>
              {chips.map((chip) => (
                <span key={chip} className={styles.totalChip}>
                  {chip}
                </span>
              ))}
            </footer>
          </>
        )}
      </div>
    </FloatingPanel>
  );
}
