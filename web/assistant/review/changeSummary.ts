// The change summary of the review findings: counts, sections per output type and the
// Markdown a reviewer copies or downloads.
import { findingOutputType } from "../answers";
import type { Finding, FindingSeverity } from "../types";

export const OUTPUT_TYPES = ["모순", "누락", "이상치"] as const;
export const SEVERITIES: readonly FindingSeverity[] = ["error", "warning", "info"];
const TITLE_LENGTH = 80;

export interface SummaryLine {
  outputType: string;
  severity: FindingSeverity;
  title: string;
  description: string;
  sources: { label: string; value: string }[];
  confidencePct: number;
  requiresEngineerReview: boolean;
  engineerReviewUnknown: boolean;
  evidenceSummary?: string;
  comparison?: string;
  kds?: string;
  ruleId?: string;
}

export interface SummarySection {
  outputType: string;
  count: number;
  lines: SummaryLine[];
}

export interface ChangeSummary {
  total: number;
  countsBySeverity: Record<FindingSeverity, number>;
  countsByType: Record<string, number>;
  engineerReviewCount: number;
  engineerReviewUnknownCount: number;
  sections: SummarySection[];
}

/** Cut by characters as a reader counts them, not by UTF-16 units. */
function cut(text: string): string {
  const chars = Array.from(text);
  return chars.length > TITLE_LENGTH ? `${chars.slice(0, TITLE_LENGTH - 1).join("")}…` : text;
}

const percent = (confidence: number) => Math.round((Number.isFinite(confidence) ? Math.min(1, Math.max(0, confidence)) : 0) * 100);

function summaryLine(finding: Finding): SummaryLine {
  const outputType = findingOutputType(finding);
  const description = finding.description.trim();
  const line: SummaryLine = {
    outputType,
    severity: finding.severity,
    title: `[${outputType}] ${cut(description)}`,
    description,
    sources: finding.evidence?.sources ?? [],
    confidencePct: percent(finding.confidence),
    requiresEngineerReview: finding.requiresEngineerReview === true,
    engineerReviewUnknown: finding.requiresEngineerReview === "unknown",
  };
  if (finding.evidence?.summary) line.evidenceSummary = finding.evidence.summary;
  if (finding.evidence?.comparison) line.comparison = finding.evidence.comparison;
  if (finding.kdsRef) line.kds = `${finding.kdsRef.clause} (${finding.kdsRef.version})`;
  if (finding.ruleId) line.ruleId = finding.ruleId;
  return line;
}

export function buildChangeSummary(findings: readonly Finding[]): ChangeSummary {
  const lines = findings.map(summaryLine);
  const countsBySeverity: Record<FindingSeverity, number> = { error: 0, warning: 0, info: 0 };
  const countsByType: Record<string, number> = {};
  for (const line of lines) {
    countsBySeverity[line.severity] += 1;
    countsByType[line.outputType] = (countsByType[line.outputType] ?? 0) + 1;
  }
  const others = [...new Set(lines.map((line) => line.outputType))].filter((type) => !(OUTPUT_TYPES as readonly string[]).includes(type));
  const sections = [...OUTPUT_TYPES.filter((type) => countsByType[type]), ...others].map((outputType) => {
    const ofType = lines.filter((line) => line.outputType === outputType);
    // Array.prototype.sort is stable: findings of one severity keep their order.
    ofType.sort((a, b) => SEVERITIES.indexOf(a.severity) - SEVERITIES.indexOf(b.severity));
    return { outputType, count: ofType.length, lines: ofType };
  });
  return {
    total: lines.length,
    countsBySeverity,
    countsByType,
    engineerReviewCount: lines.filter((line) => line.requiresEngineerReview).length,
    engineerReviewUnknownCount: lines.filter((line) => line.engineerReviewUnknown).length,
    sections,
  };
}

export interface SummaryLabels {
  title: string;
  generated: string;
  total(n: number): string;
  severity: Record<FindingSeverity, string>;
  engineerNote: string;
  unknownNote: string;
  evidence: string;
  comparison: string;
  code: string;
  rule: string;
  confidence: string;
  empty: string;
}

export function renderChangeSummaryMarkdown(summary: ChangeSummary, labels: SummaryLabels): string {
  if (summary.total === 0) return [`# ${labels.title}`, "", labels.empty].join("\n");
  const { error, warning, info } = summary.countsBySeverity;
  const out = [`# ${labels.title}`, "", labels.generated, ""];
  out.push(`${labels.total(summary.total)} (${labels.severity.error} ${error} · ${labels.severity.warning} ${warning} · ${labels.severity.info} ${info})`);
  if (summary.engineerReviewCount > 0) out.push("", `⚠ ${labels.engineerNote}: ${summary.engineerReviewCount}`);
  if (summary.engineerReviewUnknownCount > 0) out.push("", `? ${labels.unknownNote}: ${summary.engineerReviewUnknownCount}`);
  for (const section of summary.sections) {
    out.push("", `## ${section.outputType} (${section.count})`);
    section.lines.forEach((line, index) => {
      out.push("", `${index + 1}. ${line.title}`);
      if (line.evidenceSummary) out.push(`   - ${labels.evidence}: ${line.evidenceSummary}`);
      for (const source of line.sources) out.push(`     · ${source.label}: ${source.value}`);
      if (line.comparison) out.push(`   - ${labels.comparison}: ${line.comparison}`);
      if (line.kds) out.push(`   - ${labels.code}: ${line.kds}`);
      if (line.ruleId) out.push(`   - ${labels.rule}: ${line.ruleId}`);
      out.push(`   - ${labels.confidence}: ${line.confidencePct}%`);
      if (line.requiresEngineerReview) out.push(`   - ⚠ ${labels.engineerNote}`);
      if (line.engineerReviewUnknown) out.push(`   - ? ${labels.unknownNote}`);
    });
  }
  return out.join("\n");
}

type ReviewTexts = {
  summary: { reportTitle: string; generatedAt(date: string): string; total(n: number): string; empty: string };
  severity: Record<FindingSeverity, string>;
  engineerNeeded: string;
  engineerUnknown: string;
  evidenceTitle: string;
  comparisonLabel: string;
  kdsLabel: string;
  ruleLabel: string;
  confidence: string;
};

/** The labels of the current language, dated with the reader's own calendar day. */
export function summaryLabels(text: ReviewTexts, today: string): SummaryLabels {
  return {
    title: text.summary.reportTitle,
    generated: text.summary.generatedAt(today),
    total: text.summary.total,
    severity: text.severity,
    engineerNote: text.engineerNeeded,
    unknownNote: text.engineerUnknown,
    evidence: text.evidenceTitle,
    comparison: text.comparisonLabel,
    code: text.kdsLabel,
    rule: text.ruleLabel,
    confidence: text.confidence,
    empty: text.summary.empty,
  };
}

export const SUMMARY_FILE_NAME = "AI검토_변경요약서.md";
export const SUMMARY_FILE_TYPE = "text/markdown;charset=utf-8";
