// The proxy's answers read into our records. An answer without the fields a screen relies
// on is refused here, so a malformed answer is an error and never a half-drawn result.
import type { Point } from "../markups/markup";
import { isRecord, readTime, type JsonRecord } from "../markups/json";
import type {
  Analysis,
  AnalysisPrimary,
  AnalysisRegion,
  Answer,
  AnswerLocation,
  Finding,
  FindingEvidence,
  FindingSeverity,
  FindingStatus,
  Suggestion,
  SuggestionStatus,
} from "./types";

export class MalformedAnswerError extends Error {
  constructor(what: string) {
    super(`AI proxy answer malformed: ${what}`);
    this.name = "MalformedAnswerError";
  }
}

const text = (v: unknown, fallback = ""): string => (typeof v === "string" ? v : fallback);
const num = (v: unknown, fallback = 0): number => (typeof v === "number" && Number.isFinite(v) ? v : fallback);
const unit = (v: unknown): number => Math.min(1, Math.max(0, num(v)));

function record(value: unknown, what: string): JsonRecord {
  if (!isRecord(value)) throw new MalformedAnswerError(what);
  return value;
}

function points(value: unknown): Point[] {
  if (!Array.isArray(value)) return [];
  const out: Point[] = [];
  for (const p of value) {
    if (isRecord(p) && typeof p.x === "number" && typeof p.y === "number" && Number.isFinite(p.x) && Number.isFinite(p.y)) out.push({ x: p.x, y: p.y });
  }
  return out;
}

function oneOf<T extends string>(value: unknown, allowed: readonly T[], fallback: T): T {
  return allowed.includes(value as T) ? (value as T) : fallback;
}

const SUGGESTION_STATUSES: readonly SuggestionStatus[] = ["pending", "accepted", "edited", "rejected"];
const FINDING_STATUSES: readonly FindingStatus[] = ["pending", "accepted", "rejected"];
const SEVERITIES: readonly FindingSeverity[] = ["error", "warning", "info"];

export function readSuggestion(body: unknown): Suggestion {
  const s = record(record(body, "body").suggestion, "suggestion");
  if (typeof s.id !== "string" || !s.id) throw new MalformedAnswerError("suggestion.id");
  const result = record(s.result, "suggestion.result");
  const evidence = isRecord(s.evidence) ? s.evidence : {};
  const suggestion: Suggestion = {
    id: s.id,
    status: oneOf(s.status, SUGGESTION_STATUSES, "pending"),
    confidence: unit(s.confidence),
    result: { value: num(result.value), unit: text(result.unit), valueInSqm: num(result.valueInSqm), displayText: text(result.displayText) },
    evidence: { label: text(evidence.label), polygon: points(evidence.polygon), points: points(evidence.points) },
  };
  if (typeof s.prompt === "string") suggestion.prompt = s.prompt;
  return suggestion;
}

function readRegion(value: unknown): AnalysisRegion | null {
  if (!isRecord(value) || typeof value.id !== "string") return null;
  const polygon = points(value.polygon);
  if (polygon.length < 3) return null;
  return {
    id: value.id,
    label: text(value.label),
    polygon,
    areaSqm: Math.max(0, num(value.areaSqm)),
    confidence: unit(value.confidence),
    dimensionsUsed: Array.isArray(value.dimensionsUsed) ? value.dimensionsUsed.filter((d): d is string => typeof d === "string") : [],
  };
}

function readPrimary(value: unknown): AnalysisPrimary | undefined {
  if (!isRecord(value)) return undefined;
  const primary: AnalysisPrimary = {
    areaSqm: Math.max(0, num(value.areaSqm)),
    volumeM3: Math.max(0, num(value.volumeM3)),
    confidence: unit(value.confidence),
    evidence: text(value.evidence),
  };
  if (typeof value.regionId === "string" && value.regionId) primary.regionId = value.regionId;
  if (num(value.thicknessM) > 0) primary.thicknessM = num(value.thicknessM);
  return primary;
}

export function readAnalysis(body: unknown): Analysis {
  const a = record(record(body, "body").analysis, "analysis");
  if (!Array.isArray(a.regions)) throw new MalformedAnswerError("analysis.regions");
  const analysis: Analysis = {
    scale: text(a.scale),
    scaleConfidence: unit(a.scaleConfidence),
    regions: a.regions.map(readRegion).filter((r): r is AnalysisRegion => r !== null),
  };
  const primary = readPrimary(a.primary);
  if (primary) analysis.primary = primary;
  return analysis;
}

function readLocation(value: unknown): AnswerLocation | null {
  if (!isRecord(value) || !isRecord(value.point)) return null;
  const [point] = points([value.point]);
  if (!point) return null;
  const location: AnswerLocation = { point, label: text(value.label) };
  const region = points(value.region);
  if (region.length) location.region = region;
  return location;
}

export function readAnswer(body: unknown): Answer {
  const a = record(record(body, "body").answer, "answer");
  if (typeof a.answer !== "string") throw new MalformedAnswerError("answer.answer");
  return {
    id: text(a.id) || `qa_${Date.now()}`,
    question: text(a.question),
    answer: a.answer,
    confidence: unit(a.confidence),
    locations: Array.isArray(a.locations) ? a.locations.map(readLocation).filter((l): l is AnswerLocation => l !== null) : [],
    createdAt: readTime(a.createdAt),
  };
}

function readEvidence(value: unknown): FindingEvidence | undefined {
  if (!isRecord(value)) return undefined;
  const evidence: FindingEvidence = {};
  if (typeof value.summary === "string") evidence.summary = value.summary;
  if (typeof value.comparison === "string") evidence.comparison = value.comparison;
  if (Array.isArray(value.sources)) {
    evidence.sources = value.sources.filter(isRecord).map((s) => ({ label: text(s.label), value: typeof s.value === "number" ? String(s.value) : text(s.value) }));
  }
  return evidence;
}

function readFinding(value: unknown, index: number): Finding {
  const f = record(value, `findings[${index}]`);
  if (typeof f.id !== "string" || !f.id) throw new MalformedAnswerError(`findings[${index}].id`);
  const finding: Finding = {
    id: f.id,
    status: oneOf(f.status, FINDING_STATUSES, "pending"),
    category: text(f.category),
    severity: oneOf(f.severity, SEVERITIES, "info"),
    description: text(f.description),
    confidence: unit(f.confidence),
    region: points(f.region),
    requiresEngineerReview: f.requiresEngineerReview === true ? true : f.requiresEngineerReview === "unknown" ? "unknown" : false,
    createdAt: readTime(f.createdAt),
  };
  if (typeof f.outputType === "string" && f.outputType) finding.outputType = f.outputType;
  const evidence = readEvidence(f.evidence);
  if (evidence) finding.evidence = evidence;
  if (typeof f.ruleId === "string" && f.ruleId) finding.ruleId = f.ruleId;
  if (isRecord(f.kdsRef) && typeof f.kdsRef.clause === "string") finding.kdsRef = { clause: f.kdsRef.clause, version: text(f.kdsRef.version) };
  return finding;
}

export function readFindings(body: unknown): Finding[] {
  const findings = record(body, "body").findings;
  if (!Array.isArray(findings)) throw new MalformedAnswerError("findings");
  return findings.map(readFinding);
}

/** The finding's own output type, else the one its category stands for. */
export function findingOutputType(finding: Pick<Finding, "outputType" | "category">): string {
  if (finding.outputType) return finding.outputType;
  if (finding.category === "mismatch" || finding.category === "change") return "모순";
  if (finding.category === "missing") return "누락";
  return "이상치";
}
