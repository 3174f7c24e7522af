// The project's reports: the list with its schedule switches, the new-report dialog, a report's
// detail dialog, and a template report's full-page editor in place of the list.
import { useEffect, useState } from "react";
import { supabase } from "../../core/backend/client";
import { useToast } from "../../core/feedback/toast";
import { ROUTE_PAGES } from "../../core/router/route-pages";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import type { ProjectTabContext } from "../../projects/page/tab-context";
import { useDictionary } from "../../text/lang";
import { Chip } from "../../workflows/records/RecordTabParts";
import { canWriteForms } from "../forms/rules";
import { listProjectReports, listReportSchedules, saveReportSchedule, type ProjectReport, type ReportSchedule, type ReportType } from "../service";
import { consumeReportIntent, reportKind, statusLabel } from "./kinds";
import { NewReportDialog } from "./NewReportDialog";
import { ReportDetail } from "./ReportDetail";
import { STATUS_COLOR } from "./status-color";
import { TemplateReportEditor } from "./TemplateReportEditor";
import { useReportAction } from "./useReportAction";
import "../../workflows/records/records.css";
import "../forms/forms.css";
import "./reports.css";

/** Moves to another page of the app the way the browser's history does, so the router follows. */
function openStudio(): void {
  window.history.pushState(null, "", "/templates");
  window.dispatchEvent(new PopStateEvent("popstate"));
}

export function ReportTab(ctx: ProjectTabContext) {
  const { project, meId, setTab } = ctx;
  const l = useDictionary().report;
  const toast = useToast();
  const canWrite = canWriteForms(project.myRole);
  const [reports, setReports] = useState<ProjectReport[]>([]);
  const [schedules, setSchedules] = useState<ReportSchedule[]>([]);
  const [loading, setLoading] = useState(true);
  const [openId, setOpenId] = useState<string | null>(null);
  const [creating, setCreating] = useState<ReportType | null>(null);
  const { busy, error, run } = useReportAction();

  const reload = () =>
    run(async () => {
      const [rows, cadences] = await Promise.all([listProjectReports(supabase, project.id), listReportSchedules(supabase, project.id)]);
      setReports(rows);
      setSchedules(cadences);
    }).finally(() => setLoading(false));
  useEffect(() => {
    void reload();
    const intent = consumeReportIntent(project.id);
    if (intent && "openId" in intent) setOpenId(intent.openId);
    else if (intent && canWrite) setCreating("template");
  }, [project.id]); // eslint-disable-line react-hooks/exhaustive-deps -- the intent is read once per project

  const open = reports.find((r) => r.id === openId) ?? null;
  const replace = (next: ProjectReport | null) => {
    if (next) setReports((all) => all.map((r) => (r.id === next.id ? next : r)));
    else void reload();
  };

  if (open && reportKind(open.report_type) === "template")
    return (
      <section className="rec-tab nv-reports">
        <TemplateReportEditor report={open} project={project} meId={meId} canWrite={canWrite} onChanged={replace} onClose={() => { setOpenId(null); void reload(); }} />
      </section>
    );

  const scheduled = (cadence: "weekly" | "monthly") => schedules.some((s) => s.cadence === cadence && s.enabled);
  const toggle = (cadence: "weekly" | "monthly") => {
    const on = !scheduled(cadence);
    void run(async () => {
      await saveReportSchedule(supabase, project.id, cadence, on);
      setSchedules(await listReportSchedules(supabase, project.id));
      toast.success(on ? l.schedOnOk : l.schedOffOk);
    });
  };

  return (
    <section className="rec-tab nv-reports">
      <div className="rec-head">
        <div>
          <h2>{l.title}</h2>
          <p className="rec-muted">{l.sub}</p>
        </div>
        <div className="rec-actions">
          {canWrite ? (
            <>
              {(["weekly", "monthly"] as const).map((cadence) => (
                <label key={cadence} className="nv-reports__switch">
                  <input type="checkbox" role="switch" checked={scheduled(cadence)} disabled={busy} onChange={() => toggle(cadence)} />
                  {cadence === "weekly" ? l.schedWeekly : l.schedMonthly}
                </label>
              ))}
              {ROUTE_PAGES.templates && <ShellButton variant="ghost" onClick={openStudio}>{l.studioLink}</ShellButton>}
              <ShellButton variant="primary" onClick={() => setCreating("weekly")}>{l.newBtn}</ShellButton>
            </>
          ) : (
            <p className="rec-note">{l.noWrite}</p>
          )}
        </div>
      </div>
      {error && <p className="rec-error" role="alert">{error}</p>}
      {loading ? (
        <p className="rec-muted" role="status">{l.loading}</p>
      ) : reports.length === 0 ? (
        <div className="nv-forms__empty">
          <strong>{l.empty}</strong>
          <p className="rec-muted">{canWrite ? l.emptyBody : l.emptyBodyNoWrite}</p>
          {canWrite && <ShellButton variant="primary" onClick={() => setCreating("weekly")}>{l.emptyCta}</ShellButton>}
        </div>
      ) : (
        <>
          <p className="rec-muted">{l.count(reports.length)}</p>
          <ul className="nv-reports__list">
            {reports.map((report) => (
              <li key={report.id}>
                <button type="button" className="nv-reports__row" onClick={() => setOpenId(report.id)}>
                  <span className="rec-muted">{`${report.period_start ?? ""} ~ ${report.period_end ?? ""}`}</span>
                  <strong>{report.title}</strong>
                  <Chip color={STATUS_COLOR[report.status]}>{statusLabel(report.status, l)}</Chip>
                </button>
              </li>
            ))}
          </ul>
        </>
      )}
      {open && (
        <ReportDetail
          report={open}
          project={project}
          meId={meId}
          canWrite={canWrite}
          setTab={setTab}
          onChanged={() => void reload()}
          onClose={() => setOpenId(null)}
        />
      )}
      {creating && (
        <NewReportDialog
          project={project}
          initialKind={creating}
          onClose={() => setCreating(null)}
          onCreated={(report) => {
            setCreating(null);
            toast.success(l.createdOk);
            setReports((all) => [report, ...all.filter((r) => r.id !== report.id)]);
            setOpenId(report.id);
          }}
        />
      )}
    </section>
  );
}
