// An AI review finding promoted to an issue or an RFI: where its pin goes and what it says.
import type { Point } from "../../markups/markup";
import { findingOutputType } from "../../assistant/answers";
import type { Finding, FindingSeverity, PageSizePt } from "../../assistant/types";
import type { IssueDraft } from "../../workflows/issues/types";
import type { RfiDraft } from "../../workflows/rfis/types";

const TITLE_LIMIT = 60;
const TITLE_CUT = 59;
// AI texts are outside input: control characters other than line breaks and tabs go.
const CONTROL = /[\u0000-\u0008\u000b\u000c\u000e-\u001f\u007f]/g;

export const plainText = (text: string): string => text.replace(CONTROL, "");

const clamp01 = (v: number) => Math.min(1, Math.max(0, v));

/** The mean of the region's points, each clamped to 0..1, in page units; nothing without a region or page size. */
export function promotionPin(region: readonly Point[], pageSize: PageSizePt): Point | null {
  const points = region.filter((p) => Number.isFinite(p.x) && Number.isFinite(p.y));
  if (points.length === 0) return null;
  if (!(pageSize.width > 0 && pageSize.height > 0 && Number.isFinite(pageSize.width) && Number.isFinite(pageSize.height))) return null;
  const sum = points.reduce((acc, p) => ({ x: acc.x + clamp01(p.x), y: acc.y + clamp01(p.y) }), { x: 0, y: 0 });
  return { x: (sum.x / points.length) * pageSize.width, y: (sum.y / points.length) * pageSize.height };
}

/** "[type] description", the description cut to 59 characters and "…" when longer than 60. */
export function promotionTitle(outputType: string, description: string): string {
  const chars = [...plainText(description).trim()];
  const text = chars.length > TITLE_LIMIT ? chars.slice(0, TITLE_CUT).join("") + "…" : chars.join("");
  return `[${outputType}] ${text}`;
}

export interface EngineerTexts {
  engineerNeeded: string;
  engineerUnknown: string;
}

/** The issue's description or the RFI's question: the finding and its grounds, line by line. */
export function promotionDescription(finding: Finding, outputType: string, texts: EngineerTexts): string {
  const evidence = finding.evidence;
  const lines = [`[AI 검토에서 승격 · ${outputType}]`];
  if (evidence?.summary) lines.push(`근거: ${evidence.summary}`);
  for (const source of evidence?.sources ?? []) lines.push(`· ${source.label}: ${source.value}`);
  if (evidence?.comparison) lines.push(`비교: ${evidence.comparison}`);
  if (finding.kdsRef) lines.push(`기준: ${finding.kdsRef.clause} (${finding.kdsRef.version})`);
  if (finding.ruleId) lines.push(`규칙: ${finding.ruleId}`);
  lines.push(`신뢰도: ${Math.round(finding.confidence * 100)}%`);
  if (finding.requiresEngineerReview === true) lines.push(`⚠ 구조 항목 — ${texts.engineerNeeded}`);
  else if (finding.requiresEngineerReview === "unknown") lines.push(`? ${texts.engineerUnknown}`);
  return plainText(`${finding.description.trim()}\n\n${lines.join("\n")}`);
}

export function promotionPriority(severity: FindingSeverity | string): "high" | "normal" | "low" {
  return severity === "error" ? "high" : severity === "warning" ? "normal" : "low";
}

export interface PromotionPlace {
  projectId: string;
  sheetId: string;
  pageIndex: number;
  pageSize: PageSizePt;
}

function promotionParts(finding: Finding, place: PromotionPlace, texts: EngineerTexts) {
  const pin = promotionPin(finding.region, place.pageSize);
  if (!pin) return null;
  const outputType = findingOutputType(finding);
  return { pin, title: promotionTitle(outputType, finding.description), text: promotionDescription(finding, outputType, texts) };
}

/** The issue draft of a finding, or nothing when no pin can be placed. */
export function promotionIssueDraft(finding: Finding, place: PromotionPlace, texts: EngineerTexts): IssueDraft | null {
  const parts = promotionParts(finding, place, texts);
  if (!parts) return null;
  const { pin, title, text } = parts;
  return { sheetId: place.sheetId, page: place.pageIndex, x: pin.x, y: pin.y, title, description: text, priority: promotionPriority(finding.severity), assignee: null, due: null };
}

/** The RFI draft of a finding, or nothing when no pin can be placed. */
export function promotionRfiDraft(finding: Finding, place: PromotionPlace, texts: EngineerTexts): RfiDraft | null {
  const parts = promotionParts(finding, place, texts);
  if (!parts) return null;
  const { pin, title, text } = parts;
  return { projectId: place.projectId, subject: title, question: text, sheetId: place.sheetId, page: place.pageIndex, x: pin.x, y: pin.y };
}

export interface PromotionDeps {
  place: PromotionPlace;
  texts: EngineerTexts & {
    promoteNoPin: string;
    promotedIssue(number: string): string;
    promotedRfi(number: string): string;
    promoteFailed: string;
  };
  createIssue(draft: IssueDraft): Promise<{ number: number }>;
  createRfi(draft: RfiDraft): Promise<{ number: number }>;
  /** After an issue was created. */
  reloadIssues(): Promise<void> | void;
}

/** Promotes a finding and gives the status to show; nothing is created without a pin. */
export async function promoteFinding(finding: Finding, kind: "issue" | "rfi", deps: PromotionDeps): Promise<string> {
  const { texts } = deps;
  try {
    if (kind === "issue") {
      const draft = promotionIssueDraft(finding, deps.place, texts);
      if (!draft) return texts.promoteNoPin;
      const issue = await deps.createIssue(draft);
      await deps.reloadIssues();
      return texts.promotedIssue(String(issue.number));
    }
    const draft = promotionRfiDraft(finding, deps.place, texts);
    if (!draft) return texts.promoteNoPin;
    const rfi = await deps.createRfi(draft);
    return texts.promotedRfi(String(rfi.number));
  } catch (error) {
    return `${texts.promoteFailed}: ${error instanceof Error ? error.message : String(error)}`;
  }
}
