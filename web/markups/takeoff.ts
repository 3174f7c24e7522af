import type { Calibration } from "./calibration";
import { boundingBox } from "./geometry";
import { isRecord } from "./json";
import { DEFAULT_LAYER, type Markup, type MarkupStatus, type Point } from "./markup";
import type { MarkupLabels } from "./markupLabels";
import { MeasurementCalculator, SQM_PER_PYEONG } from "./measurement";
import { reviewStatus as reviewStatusNames } from "../text/nested/reviewStatus";
import { isReviewStatus, labelOfReviewStatus, type ReviewStatus, type ReviewStatusNames } from "./reviewStatus";

export type TakeoffKind =
  | "rect"
  | "area"
  | "length"
  | "count"
  | "dimension"
  | "text"
  | "ai"
  | "symbol"
  | "cloud"
  | "callout"
  | "arrow"
  | "highlight"
  | "oval"
  | "polyline"
  | "other";
export type TakeoffSource = "user" | "ai" | "collab" | "agent";
export type MeasureKind = "area" | "length" | "count" | "none";

export const TAKEOFF_SOURCE_COLORS: Readonly<Record<TakeoffSource, string>> = {
  user: "#3B82F6",
  ai: "#8B5CF6",
  collab: "#22C55E",
  agent: "#F59E0B",
};

export const DEFAULT_SUBJECTS: Readonly<Record<TakeoffKind, string>> = {
  rect: "주석",
  area: "측정",
  length: "측정",
  count: "카운트",
  dimension: "측정",
  text: "주석",
  ai: "AI",
  symbol: "심볼",
  cloud: "주석",
  callout: "주석",
  arrow: "주석",
  highlight: "주석",
  oval: "주석",
  polyline: "측정",
  other: "주석",
};

export interface TakeoffRow {
  id: string;
  index: number;
  pageIndex: number;
  kind: TakeoffKind;
  kindLabel: string;
  label: string;
  measureValue: number | null;
  measureKind: MeasureKind;
  unit: string;
  uncalibrated: boolean;
  source: TakeoffSource;
  sourceLabel: string;
  status: MarkupStatus;
  statusLabel: string;
  reviewStatus: ReviewStatus;
  reviewStatusLabel: string;
  color: string;
  subject: string;
  unitPrice: number | null;
  amount: number | null;
  layer: string;
  perimeter: number | null;
  thickness: number | null;
  volume: number | null;
  author: string | null;
  visibility: "published" | "private";
}

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const nonBlank = (v: unknown): v is string => typeof v === "string" && v.trim() !== "";

function storedMeasurement(markup: Markup): Record<string, unknown> | null {
  const m = markup.payload?.measurement;
  return isRecord(m) ? m : null;
}

function lengthLike(markup: Markup, measurementType: unknown): boolean {
  return measurementType === "length" || markup.geometry?.type === "line";
}

export function takeoffKind(markup: Markup): TakeoffKind {
  const payload = markup.payload;
  if (payload && (payload.symbolId !== undefined || payload.symbol !== undefined)) return "symbol";
  const measurementType = storedMeasurement(markup)?.type;
  switch (markup.type) {
    case "rect":
      return "rect";
    case "measurement":
      if (measurementType === "count" || (markup.geometry?.type === "point" && measurementType !== "length")) return "count";
      return lengthLike(markup, measurementType) ? "length" : "area";
    case "dimension":
      return lengthLike(markup, measurementType) ? "length" : "dimension";
    case "text":
      return "text";
    case "ai-suggestion":
      return "ai";
    case "line":
      return "length";
    case "cloud":
    case "callout":
    case "arrow":
    case "highlight":
    case "oval":
    case "polyline":
      return markup.type;
    default:
      return "other";
  }
}

export function markupSource(markup: Markup): TakeoffSource {
  if (typeof markup.createdByAgentId === "string") return "agent";
  if (markup.payload?.authorId !== undefined && markup.source !== "ai") return "collab";
  if (markup.source === "ai" || markup.type === "ai-suggestion") return "ai";
  return "user";
}

export function markupColor(markup: Markup, source: TakeoffSource): string {
  return markup.style?.strokeColor || markup.style?.fillColor || TAKEOFF_SOURCE_COLORS[source];
}

export function takeoffSubject(markup: Markup, kind: TakeoffKind): string {
  return nonBlank(markup.subject) ? markup.subject.trim() : DEFAULT_SUBJECTS[kind];
}

export function markupLayerName(markup: Markup): string {
  return nonBlank(markup.layer) ? markup.layer.trim() : DEFAULT_LAYER;
}

export function markupCenter(markup: Markup): Point | null {
  const points = markup.geometry?.points ?? [];
  if (points.length === 0) return null;
  const box = boundingBox(points);
  return { x: box.x + box.w / 2, y: box.y + box.h / 2 };
}

interface Quantity {
  value: number | null;
  kind: MeasureKind;
  unit: string;
  uncalibrated: boolean;
}

function quantityOf(
  markup: Markup,
  kind: TakeoffKind,
  calibration: Calibration | null | undefined,
  areaUnit: "sqm" | "pyeong",
): Quantity {
  if (kind === "symbol" || kind === "count") return { value: 1, kind: "count", unit: "개", uncalibrated: false };
  if (kind !== "area" && kind !== "length") return { value: null, kind: "none", unit: "", uncalibrated: false };
  const stored = storedMeasurement(markup);
  const points = markup.geometry?.points ?? [];
  // A value stored when the measurement was made wins, so recalibrating never changes it.
  const measured = (storedValue: unknown, compute: (c: Calibration) => number): number | null =>
    finite(storedValue) ? storedValue : calibration ? compute(calibration) : null;
  const [value, unit] =
    kind === "area"
      ? [
          measured(stored?.valueInSqm, (c) => MeasurementCalculator.measureArea(points, c).valueInSqm),
          areaUnit === "pyeong" ? "평" : "㎡",
        ]
      : [measured(stored?.valueInMm, (c) => MeasurementCalculator.measureLength(points, c).valueInMm), "m"];
  if (value === null) return { value: null, kind, unit, uncalibrated: true };
  const converted = kind === "length" ? value / 1000 : areaUnit === "pyeong" ? value / SQM_PER_PYEONG : value;
  return { value: converted, kind, unit, uncalibrated: false };
}

const orNull = (v: unknown): number | null => (finite(v) ? v : null);

/** One flattened takeoff row of a markup. */
export function buildTakeoffRow(
  markup: Markup,
  index: number,
  calibration: Calibration | null | undefined,
  areaUnit: "sqm" | "pyeong",
  labels: MarkupLabels,
  reviewNames: ReviewStatusNames = reviewStatusNames.ko,
): TakeoffRow {
  const kind = takeoffKind(markup);
  const source = markupSource(markup);
  const quantity = quantityOf(markup, kind, calibration, areaUnit);
  const stored = storedMeasurement(markup);
  const unitPrice = orNull(markup.unitPrice);
  const amount =
    quantity.value !== null && unitPrice !== null && unitPrice >= 0 && Number.isFinite(quantity.value * unitPrice)
      ? quantity.value * unitPrice
      : null;
  const isArea = kind === "area";
  const perimeterMm = orNull(markup.perimeter) ?? orNull(stored?.perimeterInMm);
  const reviewStatus = isReviewStatus(markup.reviewStatus) ? markup.reviewStatus : "none";
  return {
    id: markup.id,
    index,
    pageIndex: markup.pageIndex,
    kind,
    kindLabel: labels.kind[kind],
    label: nonBlank(markup.label) ? markup.label : labels.kind[kind],
    measureValue: quantity.value,
    measureKind: quantity.kind,
    unit: quantity.unit,
    uncalibrated: quantity.uncalibrated,
    source,
    sourceLabel: labels.source[source],
    status: markup.status,
    statusLabel: labels.status[markup.status] ?? markup.status,
    reviewStatus,
    reviewStatusLabel: labelOfReviewStatus(reviewStatus, reviewNames),
    color: markupColor(markup, source),
    subject: takeoffSubject(markup, kind),
    unitPrice,
    amount,
    layer: markupLayerName(markup),
    perimeter: isArea && perimeterMm !== null ? perimeterMm / 1000 : null,
    thickness: isArea ? (orNull(markup.thickness) ?? orNull(stored?.thicknessInM)) : null,
    volume: isArea ? (orNull(markup.volume) ?? orNull(stored?.volumeInM3)) : null,
    author: typeof markup.author === "string" ? markup.author : null,
    visibility: markup.visibility === "published" ? "published" : "private",
  };
}
