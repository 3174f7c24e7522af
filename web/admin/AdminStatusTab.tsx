// The status tab: overview cards, the event outbox's health, feedback, error clusters and
// triage runs.
import { EmptyState, ShellSelect } from "../core/ui/shell/ShellForm";
import { ShellBadge } from "../core/ui/shell/ShellControls";
import { Panel } from "../core/ui/shell/Panel";
import type { Lang } from "../text/language";
import type { Translator } from "../text/translator";
import { formatTime, shortId } from "./admin-rules";
import { countOf, cutText, errorLevel, formatNumber, triageSummary } from "./pipeline-rules";
import {
  setVocStatus,
  type DeployLogEntry,
  type ErrorCluster,
  type Json,
  type TriageRun,
  type VocEntry,
  type VocStatus,
} from "./pipeline-service";
import { AdminKpi } from "./AdminKpi";
import type { AdminAction } from "./use-admin-action";
import type { AdminList } from "./use-admin-list";

export interface AdminStatusTabProps {
  lang: Lang;
  t: Translator;
  overview: Json;
  outbox: Json | null;
  reviewCount: number;
  deploys: readonly DeployLogEntry[];
  voc: AdminList<VocEntry>;
  errors: AdminList<ErrorCluster>;
  runs: AdminList<TriageRun>;
  action: AdminAction;
}

const sub = (value: unknown): Json => (value && typeof value === "object" ? (value as Json) : {});

export function AdminStatusTab(props: AdminStatusTabProps) {
  const { lang, t, overview, reviewCount } = props;
  const n = (value: unknown) => formatNumber(value, lang);
  const voc = sub(overview.voc_by_status);
  const queue = sub(overview.dev_queue_by_status);
  const last = overview.last_triage ? sub(overview.last_triage) : null;
  return (
    <>
      <div className="ad-kpis">
        <AdminKpi label={t("admin_ov_users")} value={n(overview.users_total)} note={`+${n(countOf(overview.users_7d))} ${t("admin_ov_7d")}`} />
        <AdminKpi label={t("admin_ov_projects")} value={n(overview.projects_total)} />
        <AdminKpi label={t("admin_ov_dec")} value={n(reviewCount)} />
        <AdminKpi
          label={t("admin_ov_voc")}
          value={n(overview.voc_total)}
          note={`${t("admin_voc_status_new")} ${n(countOf(voc.new))} · ${t("admin_voc_status_shipped")} ${n(countOf(voc.shipped))}`}
        />
        <AdminKpi label={t("admin_ov_errors")} value={n(overview.error_total)} note={`${n(countOf(overview.error_24h_occ))}${t("admin_ov_occ")}`} />
        <AdminKpi label={t("admin_ov_queue")} value={n(countOf(queue.queued))} note={`${t("admin_ov_inprog")} ${n(countOf(queue.in_progress))}`} />
        <AdminKpi
          label={t("admin_ov_last_triage")}
          value={last ? n(last.queued_total) : "—"}
          note={last ? `${formatTime(last.ran_at as string, lang)} ${t("admin_ov_queued_total")}` : t("admin_ov_no_run")}
        />
      </div>
      <OutboxBoard {...props} />
      <VocTable {...props} />
      <ErrorsTable {...props} />
      <RunsTable {...props} />
    </>
  );
}

function OutboxBoard({ lang, t, outbox, deploys }: AdminStatusTabProps) {
  const n = (value: unknown) => formatNumber(value, lang);
  if (!outbox)
    return (
      <Panel title={t("admin_outbox_title")}>
        <EmptyState icon="bell" title={t("admin_outbox_empty")} body={t("admin_outbox_empty_s")} />
      </Panel>
    );
  const rate = typeof outbox.failure_rate_24h === "number" ? `${(outbox.failure_rate_24h * 100).toFixed(1)}%` : "—";
  const newest = deploys[0];
  return (
    <Panel title={t("admin_outbox_title")}>
      <div className="ad-kpis">
        <AdminKpi
          label={t("admin_outbox_dispatch")}
          value={outbox.dispatch_enabled === true ? t("admin_outbox_running") : t("admin_outbox_paused")}
          note={`${t("admin_outbox_pending")} ${n(outbox.pending_count)} · ${t("admin_outbox_processing")} ${n(outbox.processing_count)}`}
        />
        <AdminKpi
          label={t("admin_outbox_lag")}
          value={typeof outbox.oldest_due_lag_seconds === "number" ? `${n(Math.round(outbox.oldest_due_lag_seconds))}s` : "—"}
          note={`${t("admin_outbox_retry")} ${n(outbox.retry_scheduled)}`}
        />
        <AdminKpi label={t("admin_outbox_failure")} value={rate} note={`${t("admin_outbox_attempts")} ${n(outbox.attempts_24h)} · ${t("admin_outbox_failed")} ${n(outbox.failed_24h)}`} />
        <AdminKpi label={t("admin_outbox_duplicates")} value={n(outbox.duplicate_provider_receipts)} note={`${t("admin_outbox_suppressed")} ${n(outbox.suppressed_24h)}`} />
        <AdminKpi label={t("admin_outbox_escalations")} value={n(outbox.escalations_fired_24h)} note={`${t("admin_outbox_rate")} ${n(outbox.rate_claims_current_minute)}`} />
        <AdminKpi
          label={t("admin_outbox_deploy")}
          value={newest ? shortId(newest.to_sha) : t("admin_outbox_no_deploy")}
          note={newest ? formatTime(newest.deployed_at, lang) : undefined}
        />
        <AdminKpi label={t("admin_outbox_security")} value={n(outbox.public_security_definer_exposure)} note={t("admin_outbox_security_s")} />
      </div>
    </Panel>
  );
}

const VOC_CHOICES: readonly VocStatus[] = ["triaged", "in_progress", "shipped", "declined"];

function VocTable({ lang, t, voc, action }: AdminStatusTabProps) {
  const change = async (entry: VocEntry, status: VocStatus) => {
    if (await action.run(`voc:${entry.id}`, () => setVocStatus(entry.id, status)))
      voc.update((rows) => rows.map((r) => (r.id === entry.id ? { ...r, status } : r)));
  };
  const options = [{ value: "" as const, label: t("admin_set_status") }, ...VOC_CHOICES.map((s) => ({ value: s, label: t(`admin_voc_status_${s}`) }))];
  return (
    <Panel title={t("admin_tab_voc")}>
      {voc.error ? (
        <p className="ad-alert" role="alert">{voc.error}</p>
      ) : voc.rows.length === 0 ? (
        <EmptyState icon="comment" title={t("admin_voc_empty")} body={t("admin_voc_empty_s")} />
      ) : (
        <table className="ad-table">
          <thead>
            <tr>
              <th>{t("admin_col_type")}</th>
              <th>{t("admin_col_title")}</th>
              <th>{t("admin_col_reporter")}</th>
              <th>{t("admin_col_status")}</th>
              <th>{t("admin_col_created")}</th>
              <th>{t("admin_col_action")}</th>
            </tr>
          </thead>
          <tbody>
            {voc.rows.map((v) => (
              <tr key={v.id}>
                <td>{t(`voc_type_${v.type}`)}</td>
                <td title={`${v.title}\n${v.body}`}>
                  <div>{v.title}</div>
                  <div className="ad-muted">{Array.from(v.body ?? "").slice(0, 90).join("")}</div>
                </td>
                <td>{v.reporter_name || v.reporter_email || shortId(v.reporter)}</td>
                <td>
                  <ShellBadge>{t(`admin_voc_status_${v.status}`)}</ShellBadge>
                </td>
                <td>{formatTime(v.created_at, lang)}</td>
                <td>
                  <ShellSelect
                    value=""
                    label={`${t("admin_set_status")} ${v.title}`}
                    disabled={action.busy !== null}
                    options={options}
                    onChange={(s) => s && void change(v, s)}
                  />
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </Panel>
  );
}

function ErrorsTable({ lang, t, errors }: AdminStatusTabProps) {
  return (
    <Panel title={t("admin_tab_errors")}>
      {errors.error ? (
        <p className="ad-alert" role="alert">{errors.error}</p>
      ) : errors.rows.length === 0 ? (
        <EmptyState icon="warn" title={t("admin_errors_empty")} body={t("admin_errors_empty_s")} />
      ) : (
        <table className="ad-table">
          <thead>
            <tr>
              <th>{t("admin_col_level")}</th>
              <th>{t("admin_col_message")}</th>
              <th>{t("admin_col_count")}</th>
              <th>{t("admin_col_route")}</th>
              <th>{t("admin_col_bundle")}</th>
              <th>{t("admin_col_last_seen")}</th>
            </tr>
          </thead>
          <tbody>
            {errors.rows.map((e) => {
              const level = errorLevel(e.level);
              return (
                <tr key={e.id}>
                  <td>
                    <span className={`ad-level ad-level--${level.tone}`}>{level.text}</span>
                  </td>
                  <td title={[e.message, e.stack].filter(Boolean).join("\n")}>
                    <div className="ad-mono">{cutText(e.message, 120)}</div>
                    {e.url && <div className="ad-muted">{cutText(e.url, 80)}</div>}
                  </td>
                  <td className="tnum">{e.count ?? 1}</td>
                  <td>{e.route || "—"}</td>
                  <td className="ad-mono">{shortId(e.bundle_hash)}</td>
                  <td>{formatTime(e.last_seen, lang)}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </Panel>
  );
}

function RunsTable({ lang, t, runs }: AdminStatusTabProps) {
  return (
    <Panel title={t("admin_tab_runs")}>
      {runs.error ? (
        <p className="ad-alert" role="alert">{runs.error}</p>
      ) : runs.rows.length === 0 ? (
        <EmptyState icon="history" title={t("admin_runs_empty")} body={t("admin_runs_empty_s")} />
      ) : (
        <table className="ad-table">
          <thead>
            <tr>
              <th>{t("admin_col_ran_at")}</th>
              <th>{t("admin_col_voc_triaged")}</th>
              <th>{t("admin_col_clusters")}</th>
              <th>{t("admin_col_queued")}</th>
              <th>{t("admin_col_summary")}</th>
            </tr>
          </thead>
          <tbody>
            {runs.rows.map((r) => (
              <tr key={r.id}>
                <td>{formatTime(r.ran_at, lang)}</td>
                <td className="tnum">{countOf(r.voc_triaged)}</td>
                <td className="tnum">{countOf(r.error_clusters)}</td>
                <td className="tnum">{countOf(r.queued_total)}</td>
                <td>{triageSummary(r.summary)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </Panel>
  );
}
