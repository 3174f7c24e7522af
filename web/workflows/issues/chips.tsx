// Small marks the issue screens share: number badge, status and priority chips, stamp tag.
import type { CSSProperties } from "react";
import { useDictionary } from "../../text/lang";
import { issueStatusColor, normalizeIssueStatus, normalizePriority } from "../status";
import type { IssueStamp } from "./types";

const colorVar = (name: string, color: string) => ({ [name]: color }) as CSSProperties;

export function IssueNumberBadge({ number, status }: { number: number; status: string }) {
  return (
    <span className="iss-num" style={colorVar("--status-color", issueStatusColor(normalizeIssueStatus(status)))}>
      #{number}
    </span>
  );
}

export function IssueStatusChip({ status, round }: { status: string; round?: number }) {
  const text = useDictionary().issues;
  const normal = normalizeIssueStatus(status);
  return (
    <span className="iss-chips">
      <span className="iss-status" data-status={normal} style={colorVar("--status-color", issueStatusColor(normal))}>
        {text.status[normal]}
      </span>
      {round !== undefined && round > 0 && <span className="iss-recheck">{text.recheckBadge(round)}</span>}
    </span>
  );
}

export function PriorityChip({ priority }: { priority: string }) {
  const text = useDictionary().issues;
  const normal = normalizePriority(priority);
  return (
    <span className="iss-priority" data-priority={normal} data-emphasis={normal === "high" || normal === "urgent" || undefined}>
      {text.priority[normal]}
    </span>
  );
}

export function StampTag({ stamp }: { stamp: IssueStamp | undefined }) {
  if (!stamp) return <span aria-hidden="true">—</span>;
  return (
    <span className="iss-stamp" title={stamp.label} style={colorVar("--stamp-color", stamp.color)}>
      {stamp.code}
    </span>
  );
}
