// The side panel's area rows: every shown area measurement with its value, volume and, when
// selected, its slab thickness.
import { useMemo } from "react";
import type { Calibration } from "../../markups/calibration";
import type { Markup } from "../../markups/markup";
import { formatTwoDecimals } from "../../markups/format";
import { buildTakeoffRow } from "../../markups/takeoff";
import { ColorSwatchPicker } from "../../markups/takeoff/ColorSwatchPicker";
import { Badge } from "../../core/ui/scoped/Badge";
import { NumberInput } from "../../core/ui/scoped/NumberInput";
import { joinClasses } from "../../core/ui/join-classes";
import { useDictionary } from "../../text/lang";
import styles from "./chrome.module.css";

export interface MeasuredAreaPanelProps {
  annotations: readonly Markup[];
  calibrationFor(markup: Markup): Calibration | null | undefined;
  areaUnit: "sqm" | "pyeong";
  selectedIds: ReadonlySet<string>;
  onSelect(id: string): void;
  onColorChange(id: string, color: string): void;
  onThicknessChange(id: string, metres: number): void;
}

export function MeasuredAreaPanel({ annotations, calibrationFor, areaUnit, selectedIds, onSelect, onColorChange, onThicknessChange }: MeasuredAreaPanelProps) {
  const d = useDictionary();
  const t = d.meas;
  const rows = useMemo(
    () =>
      annotations
        .map((markup, i) => buildTakeoffRow(markup, i + 1, calibrationFor(markup), areaUnit, d.markupLabels, d.reviewStatus))
        .filter((row) => row.measureKind === "area"),
    [annotations, calibrationFor, areaUnit, d.markupLabels, d.reviewStatus],
  );
  if (rows.length === 0) return null;
  const totalArea = rows.reduce((sum, row) => sum + (row.measureValue ?? 0), 0);
  const totalVolume = rows.reduce((sum, row) => sum + (row.volume ?? 0), 0);
  return (
    <section className={styles.card} aria-label={t.title}>
      <header className={styles.cardHead}>
        <strong>{t.title}</strong>
        <Badge variant="success">{rows.length}</Badge>
      </header>
      {rows.map((row) => {
        const selected = selectedIds.has(row.id);
        const value = row.measureValue === null ? "—" : `${formatTwoDecimals(row.measureValue)} ${row.unit}`;
        return (
          <div key={row.id} className={joinClasses(styles.areaRow, selected && styles.areaRowSelected)}>
            <div className={styles.areaLine}>
              <ColorSwatchPicker color={row.color} onChange={(color) => onColorChange(row.id, color)} />
              <button type="button" className={styles.areaPick} aria-pressed={selected} onClick={() => onSelect(row.id)}>
                <span className={styles.areaLabel}>{row.label}</span>
                <span className={styles.muted}>
                  {value}
                  {row.volume !== null && ` · ${formatTwoDecimals(row.volume)} ㎥`}
                </span>
              </button>
              <span className={styles.areaVolume}>{row.volume === null ? "—" : `${formatTwoDecimals(row.volume)} ㎥`}</span>
            </div>
            {selected && (
              <div className={styles.areaThickness}>
                <NumberInput
                  label={t.thickness}
                  unit="m"
                  min={0}
                  step={0.01}
                  value={row.thickness ?? 0}
                  onValueChange={(metres) => onThicknessChange(row.id, metres)}
                />
                <span>{`= ${row.volume === null ? "—" : formatTwoDecimals(row.volume)} ㎥`}</span>
              </div>
            )}
          </div>
        );
      })}
      <footer className={styles.cardFoot}>
        <span>
          {t.runningArea} <strong>{`${formatTwoDecimals(totalArea)} ${areaUnit === "pyeong" ? "평" : "㎡"}`}</strong>
        </span>
        <span>
          {t.runningVol} <strong>{`${formatTwoDecimals(totalVolume)} ㎥`}</strong>
        </span>
      </footer>
    </section>
  );
}
