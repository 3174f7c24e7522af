// Issue pins as the drawing editor draws them.
import { normalizeIssueStatus } from "../status";
import type { Issue, IssuePin } from "./types";

type StampCodes = ReadonlyMap<string, string> | Readonly<Record<string, string>>;

function stampCodeOf(codes: StampCodes, stampId: string | null): string | undefined {
  if (!stampId) return undefined;
  const code = codes instanceof Map ? codes.get(stampId) : Object.hasOwn(codes, stampId) ? (codes as Record<string, string>)[stampId] : undefined;
  return code || undefined;
}

export function issuesToPins(issues: readonly Issue[], stampCodes: StampCodes = {}): IssuePin[] {
  return issues.map((issue) => {
    const stampCode = stampCodeOf(stampCodes, issue.stamp_id);
    return {
      id: issue.id,
      number: issue.number,
      status: normalizeIssueStatus(issue.status),
      pageIndex: issue.page_index,
      x: issue.pin_x,
      y: issue.pin_y,
      ...(stampCode ? { stampCode } : {}),
    };
  });
}

export function findIssuePin(
  issues: readonly Issue[],
  id: string | null | undefined,
): { id: string; x: number; y: number; pageIndex: number } | null {
  if (!id) return null;
  const issue = issues.find((candidate) => candidate.id === id);
  return issue ? { id: issue.id, x: issue.pin_x, y: issue.pin_y, pageIndex: issue.page_index } : null;
}
