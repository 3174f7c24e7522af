// Four counts and two share bars over all of a project's issues.
import type { CSSProperties } from "react";
import { useDictionary } from "../../text/lang";
import { formatLocalDate, isIssueOverdue, ISSUE_STATUSES, issueStatusColor, normalizeIssueStatus, normalizePriority, priorityColor } from "../status";
import type { Issue } from "./types";

const PRIORITY_ORDER = ["urgent", "high", "normal", "low"] as const;

export function issueDashboardCounts(issues: readonly Issue[], today: string) {
  const closed = issues.filter((issue) => normalizeIssueStatus(issue.status) === "closed").length;
  return {
    open: issues.length - closed,
    overdue: issues.filter((issue) => isIssueOverdue(issue, today)).length,
    urgent: issues.filter((issue) => issue.priority === "urgent" && normalizeIssueStatus(issue.status) !== "closed").length,
    closed,
  };
}

interface Segment {
  key: string;
  label: string;
  color: string;
  count: number;
}

function ShareBar({ title, segments, total }: { title: string; segments: Segment[]; total: number }) {
  const shown = segments.filter((segment) => segment.count > 0);
  return (
    <div className="iss-kpi">
      <div className="iss-kpi__label">{title}</div>
      <div className="iss-bar" role="img" aria-label={shown.map((s) => `${s.label} ${s.count}`).join(", ")}>
        {shown.map((segment) => (
          <span
            key={segment.key}
            style={{ width: `${(segment.count / total) * 100}%`, "--seg-color": segment.color } as CSSProperties}
          />
        ))}
      </div>
      <div className="iss-legend">
        {shown.map((segment) => (
          <span key={segment.key} style={{ "--seg-color": segment.color } as CSSProperties}>
            <i aria-hidden="true" />
            {segment.label} {segment.count}
          </span>
        ))}
      </div>
    </div>
  );
}

export function IssueDashboard({ issues, today = formatLocalDate() }: { issues: readonly Issue[]; today?: string }) {
  const text = useDictionary().issues;
  const counts = issueDashboardCounts(issues, today);
  const kpis: [string, number][] = [
    [text.dashboard.kpiOpen, counts.open],
    [text.dashboard.kpiOverdue, counts.overdue],
    [text.dashboard.kpiUrgent, counts.urgent],
    [text.dashboard.kpiClosed, counts.closed],
  ];
  const byStatus = ISSUE_STATUSES.map((status) => ({
    key: status,
    label: text.status[status],
    color: issueStatusColor(status),
    count: issues.filter((issue) => normalizeIssueStatus(issue.status) === status).length,
  }));
  const byPriority = PRIORITY_ORDER.map((priority) => ({
    key: priority,
    label: text.priority[priority],
    color: `var(--pri-${priority}, ${priorityColor(priority)})`,
    count: issues.filter((issue) => normalizePriority(issue.priority) === priority).length,
  }));
  return (
    <section className="iss-dash" aria-label={text.dashboard.title}>
      {kpis.map(([label, value]) => (
        <div key={label} className="iss-kpi">
          <div className="iss-kpi__value">{value}</div>
          <div className="iss-kpi__label">{label}</div>
        </div>
      ))}
      <div className="iss-dash__bars">
        <ShareBar title={text.dashboard.byStatus} segments={byStatus} total={issues.length} />
      </div>
      <div className="iss-dash__bars">
        <ShareBar title={text.dashboard.byPriority} segments={byPriority} total={issues.length} />
      </div>
    </section>
  );
}
