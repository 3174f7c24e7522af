import { downloadBlob } from "../core/download";
import { fillPlaceholders, type Translator } from "../text/translator";
import { utcDate } from "./pdf/fileNames";
import { REPORT_FONT_URL } from "./pdf/font";
import { buildQuantityChangePdf, type QuantityChangeInput } from "./pdf/quantityChange";
import type { TakeoffBaseline, TakeoffDiff } from "../markups/takeoff/diff";

const COLUMN_KEYS = [
  "tkd_col_status",
  "tkd_col_subject",
  "tkd_col_label",
  "tkd_col_kind",
  "tkd_col_before_qty",
  "tkd_col_after_qty",
  "tkd_col_dqty",
  "tkd_col_before_amount",
  "tkd_col_after_amount",
  "tkd_col_damount",
  "tkd_col_running",
] as const;

export function quantityChangeInput(diff: TakeoffDiff, baseline: TakeoffBaseline, sheetLabel: string | null | undefined, t: Translator, formatMoney: (v: number) => string): QuantityChangeInput {
  return {
    rows: diff.ordered.map((entry) => ({
      statusLabel: t(`tkd_chip_${entry.status}`),
      subject: entry.subject,
      label: entry.label,
      measureKindLabel: t(`tkd_kind_${entry.measureKind}`),
      unit: entry.unit,
      beforeQty: entry.before?.quantity ?? 0,
      afterQty: entry.after?.quantity ?? 0,
      deltaQty: entry.deltaQuantity,
      beforeAmount: entry.before?.amount ?? 0,
      afterAmount: entry.after?.amount ?? 0,
      deltaAmount: entry.deltaAmount,
      runningAmount: entry.runningAmount,
    })),
    summary: {
      addedCount: diff.summary.addedCount,
      removedCount: diff.summary.removedCount,
      changedCount: diff.summary.changedCount,
      beforeAmount: diff.summary.beforeAmount,
      afterAmount: diff.summary.afterAmount,
      netAmount: diff.summary.totalDeltaAmount,
    },
    labels: {
      title: t("tkd_rep_title"),
      generatedAt: t("tkd_rep_generated"),
      beforeName: baseline.label,
      afterName: sheetLabel ? `${t("tkd_rep_current")} · ${sheetLabel}` : t("tkd_rep_current"),
      columns: COLUMN_KEYS.map((key) => t(key)),
      summaryTitle: t("tkd_rep_summary"),
      summaryAdded: (n) => fillPlaceholders(t("tkd_rep_added"), { n }),
      summaryRemoved: (n) => fillPlaceholders(t("tkd_rep_removed"), { n }),
      summaryChanged: (n) => fillPlaceholders(t("tkd_rep_changed"), { n }),
      summaryNet: () => fillPlaceholders(t("tkd_rep_net"), { w: formatMoney(diff.summary.totalDeltaAmount) }),
      empty: t("tkd_rep_empty"),
    },
    fontUrl: REPORT_FONT_URL,
  };
}

export async function downloadQuantityChangePdf(input: QuantityChangeInput, now: Date = new Date()): Promise<void> {
  const bytes = await buildQuantityChangePdf(input);
  downloadBlob(new Blob([bytes.slice()], { type: "application/pdf" }), `takeoff-diff-${utcDate(now)}.pdf`);
}
