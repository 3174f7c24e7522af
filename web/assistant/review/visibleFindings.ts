// What the findings panel lists and counts: every finding not rejected.
import { findingOutputType } from "../answers";
import type { Finding } from "../types";

export interface FindingCounts {
  visible: Finding[];
  pending: number;
  byType: Record<string, number>;
}

export function countFindings(findings: readonly Finding[]): FindingCounts {
  const visible = findings.filter((finding) => finding.status !== "rejected");
  const byType: Record<string, number> = {};
  for (const finding of visible) {
    const type = findingOutputType(finding);
    byType[type] = (byType[type] ?? 0) + 1;
  }
  return { visible, pending: visible.filter((finding) => finding.status === "pending").length, byType };
}
