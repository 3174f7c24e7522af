import type { Point } from "./markup";

export interface Calibration {
  /** Page units per real millimetre. */
  pdfPointsPerMm: number;
  method: "manual" | "auto";
  calibratedAt: Date;
  /** Length of the reference line in page units; 0 for presets. */
  referencePoints: number;
  /** Known real length of the reference line in mm; 0 for presets. */
  referenceKnownMm: number;
}

/** The scale presets and labels use this rounded value, not 25.4 / 72. */
export const MM_PER_POINT = 0.3528;

export const SCALE_PRESETS = ["1:1", "1:10", "1:20", "1:50", "1:100", "1:200", "1:500", "1:1000"] as const;
export type ScalePreset = (typeof SCALE_PRESETS)[number];

export function calibrateManual(a: Point, b: Point, knownMm: number): Calibration {
  const r = Math.hypot(b.x - a.x, b.y - a.y);
  if (r === 0) throw new Error("Calibration line has zero length");
  if (!(knownMm > 0)) throw new Error("Known length must be positive");
  return {
    pdfPointsPerMm: r / knownMm,
    method: "manual",
    calibratedAt: new Date(),
    referencePoints: r,
    referenceKnownMm: knownMm,
  };
}

export function calibrateFromScale(preset: string): Calibration {
  if (!(SCALE_PRESETS as readonly string[]).includes(preset)) throw new Error(`Unknown scale: ${preset}`);
  const n = Number(preset.slice(2));
  return {
    pdfPointsPerMm: 1 / (MM_PER_POINT * n),
    method: "auto",
    calibratedAt: new Date(),
    referencePoints: 0,
    referenceKnownMm: 0,
  };
}

export function scaleRatio(calibration: Calibration | null | undefined): number {
  if (!calibration || !calibration.pdfPointsPerMm) return 0;
  return 1 / (calibration.pdfPointsPerMm * MM_PER_POINT);
}

export function formatScaleLabel(calibration: Calibration | null | undefined): string {
  const ratio = scaleRatio(calibration);
  if (!Number.isFinite(ratio) || ratio <= 0) return "—";
  return `1:${ratio >= 10 ? Math.round(ratio) : Math.round(ratio * 10) / 10}`;
}
