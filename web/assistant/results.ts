// Accepted AI results as markups: a measurement suggestion, a review finding, an estimate
// measurement. Each is an accepted AI markup the editor adds through its store.
import { formatTwoDecimals } from "../markups/format";
import { newMarkup, type AxMeasurementPayload, type AxReviewFindingPayload, type Markup, type Point } from "../markups/markup";
import { SQM_PER_PYEONG } from "../markups/measurement";
import { findingOutputType } from "./answers";
import type { Ax1Measurement } from "./estimate/estimateStore";
import type { Finding, PageSizePt, Suggestion } from "./types";

export interface ResultPlace {
  pageIndex: number;
  pageSize: PageSizePt;
  fileId?: string;
  sheetId?: string;
}

const AI_STYLE = { strokeColor: "#8B5CF6", fillColor: "rgba(139,92,246,0.1)", strokeWidth: 1.5, dashPattern: [6, 4] };
const ESTIMATE_STYLE = { strokeColor: "#0e9f6e", fillColor: "rgba(14,159,110,0.11)", strokeWidth: 1.5 };

function toPage(points: readonly Point[], size: PageSizePt): Point[] {
  return points.map((p) => ({ x: p.x * size.width, y: p.y * size.height }));
}

function validSize(size: PageSizePt): boolean {
  return Number.isFinite(size.width) && Number.isFinite(size.height) && size.width > 0 && size.height > 0;
}

function aiMarkup(place: Omit<ResultPlace, "pageSize">, points: Point[], fields: Pick<Markup, "label" | "style" | "payload"> & Partial<Markup>): Markup {
  const { pageIndex, fileId, sheetId } = place;
  return newMarkup({
    type: "ai-suggestion",
    source: "ai",
    status: "accepted",
    pageIndex,
    ...(fileId ? { fileId } : {}),
    ...(sheetId ? { sheetId } : {}),
    geometry: { type: "polygon", points },
    ...fields,
  });
}

/** An accepted measurement suggestion; nothing when its evidence has fewer than two points. */
export function suggestionMarkup(suggestion: Suggestion, place: ResultPlace): Markup | null {
  if (suggestion.evidence.polygon.length < 2 || !validSize(place.pageSize)) return null;
  const payload: AxMeasurementPayload = { kind: "ax-measurement", valueInSqm: suggestion.result.valueInSqm };
  return aiMarkup(place, toPage(suggestion.evidence.polygon, place.pageSize), { style: { ...AI_STYLE }, label: suggestion.result.displayText, payload });
}

/** An accepted review finding, in review until a person decides; nothing without a region. */
export function findingMarkup(finding: Finding, place: ResultPlace): Markup | null {
  if (finding.region.length < 2 || !validSize(place.pageSize)) return null;
  const outputType = findingOutputType(finding);
  const evidence = finding.evidence?.summary || finding.description;
  const payload: AxReviewFindingPayload = {
    kind: "ax-review-finding",
    outputType,
    category: finding.category,
    severity: finding.severity,
    ruleId: finding.ruleId ?? "",
    kdsRef: finding.kdsRef ? `${finding.kdsRef.clause} (${finding.kdsRef.version})` : "",
    evidence,
    requiresEngineerReview: finding.requiresEngineerReview === true,
  };
  return aiMarkup(place, toPage(finding.region, place.pageSize), {
    reviewStatus: "inReview",
    style: { ...AI_STYLE },
    label: `AI 검토 · [${outputType}] ${finding.description}`,
    subject: `AI 검토 · ${outputType}`,
    isAI: true,
    confidence: finding.confidence,
    evidence,
    payload,
  });
}

/** An accepted estimate measurement with its area and volume in the label. */
export function estimateMarkup(measurement: Ax1Measurement, place: Omit<ResultPlace, "pageSize">): Markup | null {
  if (measurement.poly.length < 3) return null;
  const payload: AxMeasurementPayload = {
    kind: "ax-measurement",
    valueInSqm: measurement.area,
    volumeM3: measurement.vol,
    thicknessM: measurement.thickness,
    evidence: measurement.evidence,
  };
  return aiMarkup(place, measurement.poly.map((p) => ({ ...p })), {
    style: { ...ESTIMATE_STYLE },
    label: `${measurement.label} · ${formatTwoDecimals(measurement.area)} ㎡ · ${formatTwoDecimals(measurement.vol)} ㎥`,
    subject: measurement.label,
    payload,
  });
}

/** A value typed into a suggestion card, as m² and the text shown for it. */
export function editedSuggestionValue(value: number, unit: string): { valueInSqm: number; displayText: string } {
  return { valueInSqm: unit === "평" ? value * SQM_PER_PYEONG : value, displayText: `${value.toFixed(2)} ${unit}` };
}

export type AiCommandRoute = "review" | "calc" | "scale" | "qa";

const REVIEW_WORDS = /검토|확인|오류|누락|모순|배근|치수/;
const CALC_WORDS = /계산|중량|단면|피복|철근.*kg|kg.*철근|물량.*중량/;
const SCALE_WORDS = /축척|스케일|scale|배율/i;

/** Where a command-bar text goes: a review, the calculation tab, the read scale or a question. */
export function routeAiCommand(text: string, scaleApplied: boolean): AiCommandRoute | null {
  const command = text.trim();
  if (!command) return null;
  if (REVIEW_WORDS.test(command)) return "review";
  if (CALC_WORDS.test(command)) return "calc";
  if (!scaleApplied && SCALE_WORDS.test(command)) return "scale";
  return "qa";
}
