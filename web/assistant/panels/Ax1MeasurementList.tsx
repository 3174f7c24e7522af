import { IconButton } from "../../core/ui/scoped/IconButton";
import { formatTwoDecimals } from "../../markups/format";
import { useDictionary } from "../../text/lang";
import type { Ax1Measurement } from "../estimate/estimateStore";
import styles from "./assistant.module.css";

export interface Ax1MeasurementListProps {
  measurements: readonly Ax1Measurement[];
  onRemove(id: string): void;
}

export function Ax1MeasurementList({ measurements, onRemove }: Ax1MeasurementListProps) {
  const text = useDictionary().ax1;
  const total = measurements.reduce((sum, m) => sum + m.vol, 0);
  return (
    <section className={styles.list} aria-label={text.measurements}>
      <div className={styles.listHead}>
        <span>{text.measurements}</span>
        <span>{measurements.length}</span>
      </div>
      {measurements.length === 0 ? (
        <p className={styles.body}>{text.regionHint}</p>
      ) : (
        <ul className={styles.items}>
          {measurements.map((m) => (
            <li key={m.id} className={styles.item}>
              <span className={styles.itemText}>
                <span>{m.label}</span>
                <span className={styles.itemMeta}>
                  {formatTwoDecimals(m.area)} ㎡ · {formatTwoDecimals(m.vol)} ㎥{m.source === "ai" ? " · AI" : ""}
                </span>
              </span>
              <span className={styles.itemVol}>{formatTwoDecimals(m.vol)}</span>
              <IconButton icon="trash" size="sm" label={text.removeMeasurement(m.label)} onClick={() => onRemove(m.id)} />
            </li>
          ))}
        </ul>
      )}
      <div className={styles.total}>
        <span>{text.totalVol}</span>
        <span>{formatTwoDecimals(total)} ㎥</span>
      </div>
    </section>
  );
}
