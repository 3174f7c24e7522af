// A weekly, monthly or final report in a dialog: its figures, the AI summary draft and the
// final summary, and the shared actions.
import { useEffect, useState } from "react";
import { supabase } from "../../core/backend/client";
import { useToast } from "../../core/feedback/toast";
import { formatLocalTime } from "../../core/local-date";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellDialog } from "../../core/ui/shell/ShellModal";
import type { ProjectTab } from "../../core/router/paths";
import type { ProjectView } from "../../projects/service";
import { useDictionary, useLang } from "../../text/lang";
import { Chip } from "../../workflows/records/RecordTabParts";
import { requestReportSummary } from "../ai";
import { includesSection, type FinalSnapshot } from "../snapshot";
import { saveReportSummary, type ProjectReport } from "../service";
import { statusLabel } from "./kinds";
import { ReportFooter } from "./ReportFooter";
import { STATUS_COLOR } from "./status-color";
import { useReportAction } from "./useReportAction";

export interface ReportDetailProps {
  report: ProjectReport;
  project: ProjectView;
  meId: string;
  canWrite: boolean;
  setTab: (tab: ProjectTab) => void;
  onChanged: (closed: boolean) => void;
  onClose: () => void;
}

interface Card {
  key: string;
  text: string;
  evidence: number;
  tab?: ProjectTab;
}

export function ReportDetail({ report, project, meId, canWrite, setTab, onChanged, onClose }: ReportDetailProps) {
  const l = useDictionary().report;
  const { lang } = useLang();
  const toast = useToast();
  const action = useReportAction();
  const { busy, error, run } = action;
  const data = report.data as unknown as FinalSnapshot;
  const [draft, setDraft] = useState(report.ai_summary ?? "");
  const [summary, setSummary] = useState(report.summary_final ?? "");
  useEffect(() => setSummary(report.summary_final ?? ""), [report.summary_final]);
  const writable = canWrite && report.status !== "published";
  const changed = summary.trim() !== (report.summary_final ?? "");

  const cards: Card[] = [];
  if (data.sheets && includesSection(data, "sheets")) cards.push({ key: "sheets", text: l.statsSheets(data.sheets.count), evidence: data.sheets.evidence.length });
  if (data.dailyLogs && includesSection(data, "dailyLogs"))
    cards.push({ key: "dailyLogs", text: l.statsDailyLogs(data.dailyLogs.count, data.dailyLogs.workforceTotal), evidence: data.dailyLogs.evidence.length, tab: "dailylog" });
  if (data.issues && includesSection(data, "issues"))
    cards.push({ key: "issues", text: l.statsIssues(data.issues.newCount, data.issues.closedCount, data.issues.openCount), evidence: data.issues.evidence.length, tab: "issues" });
  if (data.rfis && includesSection(data, "rfis"))
    cards.push({ key: "rfis", text: l.statsRfis(data.rfis.newCount, data.rfis.answeredCount, data.rfis.openCount), evidence: data.rfis.evidence.length, tab: "rfi" });
  if (data.meetings && includesSection(data, "meetings"))
    cards.push({ key: "meetings", text: l.statsMeetings(data.meetings.count, data.meetings.decisions.length), evidence: data.meetings.evidence.length, tab: "meeting" });
  if (data.decisionsLedger && includesSection(data, "decisions"))
    cards.push({ key: "decisions", text: l.statsDecisions(data.decisionsLedger.count), evidence: data.decisionsLedger.evidence.length });
  const quoted = (data.decisionsLedger?.list ?? []).filter((d) => d.sourceQuote).slice(0, 5);

  const summarise = () =>
    run(async () => {
      if (!supabase) return;
      const answer = await requestReportSummary(supabase, report.id);
      setDraft(answer.summary);
      if (answer.truncated) toast.info(l.aiTruncatedWarn);
      toast.success(l.aiDoneToast);
    });
  const saveSummary = (text: string) =>
    run(async () => {
      await saveReportSummary(supabase, report.id, text);
      toast.success(l.finalSavedOk);
      onChanged(false);
    });

  return (
    <ShellDialog
      wide
      className="nv-form-dialog"
      title={report.title}
      right={<Chip color={STATUS_COLOR[report.status]}>{statusLabel(report.status, l)}</Chip>}
      onClose={onClose}
      footer={
        <ReportFooter
          report={report}
          project={project}
          meId={meId}
          canWrite={canWrite}
          action={action}
          beforePublish={changed ? () => saveReportSummary(supabase, report.id, summary) : undefined}
          onChanged={(closed) => {
            onChanged(closed);
            if (closed) onClose();
          }}
        />
      }
    >
      <div className="nv-form nv-report-detail">
        <header className="nv-report-detail__head">
          <p className="rec-muted">
            {`${l.pdfPeriod} ${report.period_start ?? ""} ~ ${report.period_end ?? ""}`}
            {report.published_at ? ` · ${l.publishedAt(formatLocalTime(report.published_at, lang))}` : ""}
          </p>
        </header>
        {error && <p className="rec-error" role="alert">{error}</p>}
        <div className="nv-report-cards">
          {cards.map((card) =>
            card.tab ? (
              <button key={card.key} type="button" className="nv-report-card" onClick={() => { onClose(); setTab(card.tab!); }}>
                <strong>{l.sectionLabel(card.key)}</strong>
                <span>{card.text}</span>
                <small className="rec-muted">{l.evidenceCount(card.evidence)}</small>
              </button>
            ) : (
              <div key={card.key} className="nv-report-card">
                <strong>{l.sectionLabel(card.key)}</strong>
                <span>{card.text}</span>
              </div>
            ),
          )}
        </div>
        {quoted.length > 0 && (
          <ul className="nv-report-quotes">
            {quoted.map((d, i) => (
              <li key={i}>{`${d.title} — ${d.sourceMeeting ?? l.decisionSourceMeeting} · ${d.sourceHeldAt ?? ""} “${d.sourceQuote}”`}</li>
            ))}
          </ul>
        )}
        <section className="nv-report-summary">
          <h3>{l.aiSummary}</h3>
          {writable && (
            <ShellButton variant="ai" disabled={busy} busy={busy} onClick={() => void summarise()}>{draft ? l.aiRerun : l.aiRun}</ShellButton>
          )}
          {draft && (
            <div className="nv-report-draft">
              <Chip>{l.aiDraftLabel}</Chip>
              <p>{draft}</p>
              {writable && <ShellButton size="sm" disabled={busy} onClick={() => { setSummary(draft); void saveSummary(draft); }}>{l.approveDraft}</ShellButton>}
            </div>
          )}
          <p className="rec-muted">{l.aiNote}</p>
          <label>
            {l.finalLabel}
            <textarea rows={5} value={summary} readOnly={!writable} placeholder={l.finalPh} maxLength={8000} onChange={(e) => setSummary(e.target.value)} />
          </label>
          {writable && <ShellButton disabled={busy || !changed} onClick={() => void saveSummary(summary)}>{l.saveFinal}</ShellButton>}
        </section>
      </div>
    </ShellDialog>
  );
}
