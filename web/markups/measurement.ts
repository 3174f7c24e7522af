import type { Calibration } from "./calibration";
import type { Point } from "./markup";

export const SQM_PER_PYEONG = 3.30579;
export const DEFAULT_SLAB_THICKNESS_M = 0.24;

export type LengthUnit = "mm" | "cm" | "m";
export type AreaUnit = "sqmm" | "sqcm" | "sqm" | "pyeong";

export interface LengthMeasurement {
  type: "length";
  points: Point[];
  valueInMm: number;
  displayValue: string;
  unit: LengthUnit;
}

export interface AreaMeasurement {
  type: "area";
  polygon: Point[];
  valueInSqm: number;
  displayValue: string;
  unit: AreaUnit;
  perimeterInMm: number;
  thicknessInM?: number;
  volumeInM3?: number;
}

export interface CountMeasurement {
  type: "count";
  points: Point[];
  count: number;
  label?: string;
}

export type MeasurementResult = LengthMeasurement | AreaMeasurement | CountMeasurement;

const LENGTH_DIVISOR: Record<LengthUnit, number> = { mm: 1, cm: 10, m: 1000 };
const LENGTH_DECIMALS: Record<LengthUnit, number> = { mm: 1, cm: 2, m: 3 };
const AREA_DIVISOR: Record<AreaUnit, number> = { sqmm: 1, sqcm: 100, sqm: 1_000_000, pyeong: 1_000_000 * SQM_PER_PYEONG };
const AREA_SYMBOL: Record<AreaUnit, string> = { sqmm: "㎟", sqcm: "㎠", sqm: "㎡", pyeong: "평" };

const distance = (a: Point, b: Point): number => Math.hypot(b.x - a.x, b.y - a.y);

export function pathLength(points: readonly Point[]): number {
  let total = 0;
  for (let i = 1; i < points.length; i++) total += distance(points[i - 1]!, points[i]!);
  return total;
}

export function closedPerimeter(points: readonly Point[]): number {
  if (points.length < 2) return 0;
  return pathLength(points) + distance(points[points.length - 1]!, points[0]!);
}

/** Shoelace area; the sign of the winding does not matter. */
export function polygonArea(points: readonly Point[]): number {
  if (points.length < 3) return 0;
  let twice = 0;
  points.forEach((p, i) => {
    const q = points[(i + 1) % points.length]!;
    twice += p.x * q.y - q.x * p.y;
  });
  return Math.abs(twice) / 2;
}

/** Cubic metres of an area in square metres at a thickness in metres; 0 for unusable input. */
export function computeVolume(areaSqm: number, thicknessM: number): number {
  return Number.isFinite(areaSqm) && Number.isFinite(thicknessM) && thicknessM >= 0 ? areaSqm * thicknessM : 0;
}

/** Turns page-unit geometry into real quantities with a page's calibration. */
export const MeasurementCalculator = {
  measureLength(points: readonly Point[], calibration: Calibration, unit: LengthUnit = "m"): LengthMeasurement {
    const valueInMm = pathLength(points) / calibration.pdfPointsPerMm;
    const shown = (valueInMm / LENGTH_DIVISOR[unit]).toFixed(LENGTH_DECIMALS[unit]);
    return { type: "length", points: [...points], valueInMm, displayValue: `${shown} ${unit}`, unit };
  },

  measureArea(points: readonly Point[], calibration: Calibration, unit: AreaUnit = "sqm", thicknessM?: number): AreaMeasurement {
    const sqmm = polygonArea(points) / calibration.pdfPointsPerMm ** 2;
    const valueInSqm = sqmm / 1_000_000;
    const shown = (sqmm / AREA_DIVISOR[unit]).toFixed(unit === "pyeong" ? 2 : 3);
    const result: AreaMeasurement = {
      type: "area",
      polygon: [...points],
      valueInSqm,
      displayValue: `${shown} ${AREA_SYMBOL[unit]}`,
      unit,
      perimeterInMm: closedPerimeter(points) / calibration.pdfPointsPerMm,
    };
    if (typeof thicknessM === "number" && Number.isFinite(thicknessM)) {
      result.thicknessInM = thicknessM;
      result.volumeInM3 = computeVolume(valueInSqm, thicknessM);
    }
    return result;
  },

  count(points: readonly Point[], label?: string): CountMeasurement {
    const result: CountMeasurement = { type: "count", points: [...points], count: points.length };
    if (label !== undefined) result.label = label;
    return result;
  },
};
