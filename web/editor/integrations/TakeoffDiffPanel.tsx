import { useMemo, useState } from "react";
import { useConfirm } from "../../core/feedback/confirm";
import { useLang } from "../../text/lang";
import { translatorFor } from "../../text/translator";
import type { MeasureKind, TakeoffRow } from "../../markups/takeoff";
import { captureTakeoffBaseline, diffTakeoff, type TakeoffBaseline, type TakeoffDiffStatus } from "../../markups/takeoff/diff";
import { formatChangePercent, formatDeltaAmount, formatDeltaQuantity, formatSignedMoney } from "../../markups/takeoff/diffFormat";
import { downloadQuantityChangePdf, quantityChangeInput } from "../../reports/takeoffDiffReport";
import styles from "../../markups/takeoff/takeoff.module.css";

export interface TakeoffDiffPanelProps {
  liveRows: readonly TakeoffRow[];
  sheetLabel?: string | null;
}

const STATUS_KEY: Readonly<Record<TakeoffDiffStatus, string>> = {
  added: "tkd_chip_added",
  removed: "tkd_chip_removed",
  changed: "tkd_chip_changed",
};
const kindKey = (kind: MeasureKind): string => `tkd_kind_${kind}`;

/** Quantities against a baseline captured in this session; the editor remounts it per file. */
export function TakeoffDiffPanel({ liveRows, sheetLabel }: TakeoffDiffPanelProps) {
  const t = translatorFor(useLang().lang);
  const confirm = useConfirm();
  const [baseline, setBaseline] = useState<TakeoffBaseline | null>(null);
  const diff = useMemo(() => (baseline ? diffTakeoff(baseline.items, liveRows) : null), [baseline, liveRows]);
  const [exporting, setExporting] = useState(false);
  const [exportError, setExportError] = useState<string | null>(null);

  const capture = () => setBaseline(captureTakeoffBaseline(liveRows, t("tkd_stamp")));
  const clear = async () => {
    const yes = await confirm({ title: t("tkd_clear"), message: t("tkd_clear_confirm"), danger: true, confirmLabel: t("tkd_clear"), cancelLabel: t("tkd_cancel") });
    if (yes) setBaseline(null);
  };

  const exportPdf = async () => {
    if (!baseline || !diff) return;
    setExporting(true);
    setExportError(null);
    try {
      await downloadQuantityChangePdf(quantityChangeInput(diff, baseline, sheetLabel, t, formatSignedMoney));
    } catch (error) {
      setExportError(error instanceof Error ? error.message : String(error));
    } finally {
      setExporting(false);
    }
  };

  return (
    <section className={styles.diffPanel} aria-label={t("tkd_title")}>
      <header className={styles.header}>
        <h2 className={styles.title}>{t("tkd_title")}</h2>
        <button type="button" onClick={capture}>
          {baseline ? t("tkd_recapture") : t("tkd_capture")}
        </button>
        <button type="button" disabled={!baseline || exporting} onClick={() => void exportPdf()}>
          {exporting ? t("tkd_pdf_busy") : t("tkd_pdf")}
        </button>
        {baseline && (
          <button type="button" className={styles.danger} onClick={() => void clear()}>
            {t("tkd_clear")}
          </button>
        )}
      </header>
      {!baseline || !diff ? (
        <div className={styles.empty}>
          <p>{t("tkd_baseline_off")}</p>
          <p>{t("tkd_hint")}</p>
          <p>{t("tkd_empty_hint")}</p>
        </div>
      ) : (
        <>
          <p className={styles.baseline}>
            {t("tkd_baseline_on")} · {baseline.label} · {baseline.items.length}
            {t("tkd_items_suffix")}
          </p>
          {exportError && (
            <p role="alert" className={styles.danger}>
              {exportError}
            </p>
          )}
          {diff.ordered.length === 0 ? (
            <p className={styles.empty}>{t("tkd_no_diff")}</p>
          ) : (
            <>
              <div className={styles.chips}>
                <span className={styles.chip}>
                  {t("tkd_chip_added")} {diff.summary.addedCount}
                </span>
                <span className={styles.chip}>
                  {t("tkd_chip_changed")} {diff.summary.changedCount}
                </span>
                <span className={styles.chip}>
                  {t("tkd_chip_removed")} {diff.summary.removedCount}
                </span>
                <span className={styles.chip}>
                  {t("tkd_chip_net")} {formatSignedMoney(diff.summary.totalDeltaAmount)}
                </span>
                <span className={styles.chip}>
                  {t("tkd_chip_pct")} {formatChangePercent(diff.summary.amountChangePercent, t("tkd_new"))}
                </span>
              </div>
              <div className={styles.body}>
                <table className={styles.grid}>
                  <thead>
                    <tr>
                      <th scope="col">{t("tkd_col_status")}</th>
                      <th scope="col">{t("tkd_col_subject")}</th>
                      <th scope="col">{t("tkd_col_label")}</th>
                      <th scope="col">{t("tkd_col_kind")}</th>
                      <th scope="col" title={diff.measureKinds.map((kind) => `Δ${t(kindKey(kind))}`).join(" · ")}>
                        {t("tkd_col_dqty")}
                      </th>
                      <th scope="col">{t("tkd_col_unit")}</th>
                      <th scope="col">{t("tkd_col_damount")}</th>
                      <th scope="col">{t("tkd_col_running")}</th>
                    </tr>
                  </thead>
                  <tbody>
                    {diff.ordered.map((entry) => (
                      <tr key={entry.itemKey} data-status={entry.status}>
                        <td>{t(STATUS_KEY[entry.status])}</td>
                        <td>{entry.subject}</td>
                        <td>{entry.label}</td>
                        <td>{t(kindKey(entry.measureKind))}</td>
                        <td className={styles.num}>{formatDeltaQuantity(entry.deltaQuantity)}</td>
                        <td>{entry.unit}</td>
                        <td className={styles.num}>{formatDeltaAmount(entry.deltaAmount)}</td>
                        <td className={styles.num}>{formatSignedMoney(entry.runningAmount)}</td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
            </>
          )}
        </>
      )}
    </section>
  );
}
