import type { Calibration } from "./calibration";
import { isRecord, readTime } from "./json";

/** The editor's calibrations by page key: file slot, ":" and page index. */
export type CalibrationMap = Readonly<Record<string, Calibration>>;

const FIRST_FILE = "f0";

export function calibrationKey(fileId: string, pageIndex: number): string {
  return `${fileId}:${pageIndex}`;
}

// Older editors keyed the first file's pages as "page-N".
const legacyKey = (fileId: string, pageIndex: number): string | null =>
  fileId === FIRST_FILE ? `page-${pageIndex}` : null;

export function calibrationFor(map: CalibrationMap, fileId: string, pageIndex: number): Calibration | undefined {
  const legacy = legacyKey(fileId, pageIndex);
  return map[calibrationKey(fileId, pageIndex)] ?? (legacy ? map[legacy] : undefined);
}

/** Sets a page's calibration, or clears it (with its older key) when given null. */
export function withCalibration(map: CalibrationMap, fileId: string, pageIndex: number, calibration: Calibration | null): CalibrationMap {
  const next: Record<string, Calibration> = { ...map };
  if (calibration) {
    next[calibrationKey(fileId, pageIndex)] = calibration;
    return next;
  }
  delete next[calibrationKey(fileId, pageIndex)];
  const legacy = legacyKey(fileId, pageIndex);
  if (legacy) delete next[legacy];
  return next;
}

/** A calibration read from outside (the sheet's stored record), or null when it is not usable. */
export function calibrationFromJson(value: unknown): Calibration | null {
  if (!isRecord(value)) return null;
  const ppm = value.pdfPointsPerMm;
  if (typeof ppm !== "number" || !Number.isFinite(ppm) || ppm <= 0) return null;
  const finiteOr0 = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);
  return {
    pdfPointsPerMm: ppm,
    method: value.method === "manual" ? "manual" : "auto",
    calibratedAt: readTime(value.calibratedAt),
    referencePoints: finiteOr0(value.referencePoints),
    referenceKnownMm: finiteOr0(value.referenceKnownMm),
  };
}

/** Adds a sheet's stored calibrations (page index → calibration) without replacing those already present. */
export function withStoredCalibrations(map: CalibrationMap, fileId: string, stored: unknown): CalibrationMap {
  if (!isRecord(stored)) return map;
  const next: Record<string, Calibration> = { ...map };
  for (const [page, value] of Object.entries(stored)) {
    const pageIndex = Number(page);
    const calibration = calibrationFromJson(value);
    if (!Number.isInteger(pageIndex) || pageIndex < 0 || !calibration) continue;
    if (!calibrationFor(next, fileId, pageIndex)) next[calibrationKey(fileId, pageIndex)] = calibration;
  }
  return next;
}
