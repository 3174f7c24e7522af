// Deleting selected drawings one by one, counting what the backend refused.
import { ApiError } from "../../core/diag/api-error";
import { formatScaleLabel, type Calibration } from "../../markups/calibration";

export interface BulkDeleteOutcome {
  deleted: number;
  locked: number;
  blocked: number;
}

function isLockRefusal(error: unknown): boolean {
  if (error instanceof ApiError) return error.code === "sheetDeleteLocked";
  const text = error instanceof Error ? error.message : String(error);
  return text.includes("ERR_SHEET_LOCKED") || text.includes("잠긴 도면");
}

export async function deleteInTurn<S>(sheets: readonly S[], remove: (sheet: S) => Promise<void>): Promise<BulkDeleteOutcome> {
  const outcome: BulkDeleteOutcome = { deleted: 0, locked: 0, blocked: 0 };
  for (const sheet of sheets) {
    try {
      await remove(sheet);
      outcome.deleted += 1;
    } catch (error) {
      if (isLockRefusal(error)) outcome.locked += 1;
      else outcome.blocked += 1;
    }
  }
  return outcome;
}

/** "미설정" without calibrations, the one calibrated scale, or the first followed by " 외" when pages differ. */
export function scaleText(calibration: Readonly<Record<string, unknown>>, unset: string, more: string): string {
  const scales = Object.values(calibration)
    .filter((c): c is Calibration => !!c && typeof c === "object" && typeof (c as Calibration).pdfPointsPerMm === "number")
    .map(formatScaleLabel);
  if (scales.length === 0) return unset;
  return new Set(scales).size === 1 ? scales[0]! : scales[0]! + more;
}
