// The issue, RFI and alert tabs: online lists over all the user's projects, their offline
// notes otherwise.
import type { ReactNode } from "react";
import { notificationKind, referenceLine, relativeTimeLabel, targetTitle, type NotificationRow, type TitleMaps } from "../../communication/notifications/model";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellIconButton } from "../../core/ui/shell/ShellIconButton";
import { Spinner } from "../../core/ui/shell/Spinner";
import type { ProjectView } from "../../projects/service";
import { useDictionary } from "../../text/lang";
import type { Issue } from "../../workflows/issues/types";
import type { Rfi } from "../../workflows/rfis/types";

interface TabFrameProps {
  title: string;
  online: boolean;
  offlineText: string;
  offlineHint?: string;
  actions?: ReactNode;
  onReload?: () => void;
  children: ReactNode;
}

function TabFrame({ title, online, offlineText, offlineHint, actions, onReload, children }: TabFrameProps) {
  const d = useDictionary();
  return (
    <section className="mb-list">
      <header className="mb-list__head">
        <h2>{title}</h2>
        {online && actions}
        {online && onReload && <ShellIconButton name="reset" size={18} tip={d.mobile.common.refresh} onClick={onReload} />}
      </header>
      {online ? (
        children
      ) : (
        <div className="mb-empty">
          <strong>{offlineText}</strong>
          {offlineHint && <span>{offlineHint}</span>}
        </div>
      )}
    </section>
  );
}

function Pending({ label }: { label: string }) {
  return (
    <div className="mb-center mb-muted" role="status">
      <Spinner size={20} />
      <span>{label}</span>
    </div>
  );
}

const projectName = (projects: ProjectView[] | null, id: string | null) => projects?.find((p) => p.id === id)?.name ?? "";

interface ListProps<T> {
  rows: T[] | null;
  busy: boolean;
  online: boolean;
  projects: ProjectView[] | null;
  onReload: () => void;
  onOpen: (row: T) => void;
}

function issueTone(status: string): string {
  if (status === "closed") return "dv-badge--neutral";
  return status === "inProgress" ? "mb-chip--warn" : "dv-badge--accent";
}

export function MobileIssuesTab({ rows, busy, online, projects, onReload, onOpen }: ListProps<Issue>) {
  const d = useDictionary();
  const t = d.mobile.issues;
  const statusLabel = d.issues.status as Record<string, string>;
  return (
    <TabFrame title={t.title} online={online} offlineText={d.mobile.offline.issuesTab} offlineHint={d.mobile.offline.issuesTabHint} onReload={onReload}>
      {rows === null ? (
        <Pending label={t.loading} />
      ) : rows.length === 0 ? (
        <div className="mb-empty">
          <strong>{t.empty}</strong>
          <span>{t.emptyHint}</span>
        </div>
      ) : (
        rows.map((issue) => (
          <button key={issue.id} type="button" className="mb-card mb-record" onClick={() => onOpen(issue)}>
            <strong>
              #{issue.number} {issue.title}
            </strong>
            <span className="mb-muted">{projectName(projects, issue.project_id)}</span>
            <span className="mb-chips">
              <span className={`dv-badge ${issueTone(issue.status)}`}>{statusLabel[issue.status] ?? issue.status}</span>
              {issue.priority === "urgent" && <span className="dv-badge mb-chip--danger">{t.urgent}</span>}
              {issue.recheck_round > 0 && <span className="dv-badge dv-badge--neutral">{t.recheck(issue.recheck_round)}</span>}
            </span>
          </button>
        ))
      )}
      {busy && rows !== null && <Pending label={t.loading} />}
    </TabFrame>
  );
}

export function MobileRfiTab({ rows, busy, online, projects, onReload, onOpen }: ListProps<Rfi>) {
  const d = useDictionary();
  const t = d.mobile.rfi;
  const statusLabel = d.rfi.status as Record<string, string>;
  return (
    <TabFrame title={t.title} online={online} offlineText={d.mobile.offline.rfiTab} onReload={onReload}>
      {rows === null ? (
        <Pending label={t.loading} />
      ) : rows.length === 0 ? (
        <div className="mb-empty">{t.empty}</div>
      ) : (
        rows.map((rfi) => (
          <button key={rfi.id} type="button" className="mb-card mb-record" onClick={() => onOpen(rfi)}>
            <strong>
              RFI-{rfi.number} {rfi.subject}
            </strong>
            <span className="mb-muted">{projectName(projects, rfi.project_id)}</span>
            <span className="mb-chips">
              <span className={`dv-badge ${rfi.status === "answered" ? "dv-badge--accent" : "dv-badge--neutral"}`}>{statusLabel[rfi.status] ?? rfi.status}</span>
              {rfi.due_date && <span className="mb-muted">{t.due(rfi.due_date)}</span>}
            </span>
          </button>
        ))
      )}
      {busy && rows !== null && <Pending label={t.loading} />}
    </TabFrame>
  );
}

interface AlertsProps {
  rows: readonly NotificationRow[];
  unread: number;
  titles: TitleMaps;
  loading: boolean;
  online: boolean;
  projects: ProjectView[] | null;
  onReload: () => void;
  onMarkAllRead: () => void;
  onOpen: (row: NotificationRow) => void;
}

export function MobileAlertsTab({ rows, unread, titles, loading, online, projects, onReload, onMarkAllRead, onOpen }: AlertsProps) {
  const d = useDictionary();
  const n = d.notifications;
  const markAll =
    unread > 0 ? (
      <ShellButton variant="ghost" size="sm" onClick={onMarkAllRead}>
        {n.markAllRead}
      </ShellButton>
    ) : null;
  return (
    <TabFrame title={n.title} online={online} offlineText={d.mobile.offline.alertsTab} actions={markAll} onReload={onReload}>
      {loading && rows.length === 0 ? (
        <Pending label={d.mobile.alerts.loading} />
      ) : rows.length === 0 ? (
        <div className="mb-empty">{n.empty}</div>
      ) : (
        rows.map((row) => {
          const title = targetTitle(row, titles);
          const line = row.plan_subject || (title ? `${referenceLine(row, titles, n)} ${title.title}` : projectName(projects, row.project_id));
          return (
            <button key={row.id} type="button" className="mb-card mb-alert" data-unread={row.read_at === null || undefined} onClick={() => onOpen(row)}>
              {row.read_at === null && <span className="mb-alert__dot" aria-hidden="true" />}
              <span className="mb-alert__body">
                <strong>{n.kind[notificationKind(row.kind)] ?? n.title}</strong>
                <span>{line}</span>
                <span className="mb-muted">{relativeTimeLabel(row.created_at, n.time)}</span>
              </span>
            </button>
          );
        })
      )}
    </TabFrame>
  );
}
