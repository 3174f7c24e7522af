// The marketing tab: the content agents' tasks by status, role and cluster, filterable.
import { useState } from "react";
import { EmptyState, ShellSelect } from "../core/ui/shell/ShellForm";
import { Panel } from "../core/ui/shell/Panel";
import type { Translator } from "../text/translator";
import { AdminKpi } from "./AdminKpi";
import { clusterProgress, cutText, iceText, tally } from "./pipeline-rules";
import { BLOG_STAGES, MARKETING_STATUSES, type BlogRequest, type MarketingStatus, type MarketingTask } from "./pipeline-service";

export const MARKETING_ROLES = ["작가", "자산빌더", "배포자"] as const;

export interface AdminMarketingTabProps {
  t: Translator;
  tasks: readonly MarketingTask[];
  blog: readonly BlogRequest[];
}

export function AdminMarketingTab({ t, tasks, blog }: AdminMarketingTabProps) {
  const [role, setRole] = useState<string>("");
  const [status, setStatus] = useState<"" | MarketingStatus>("");
  if (tasks.length === 0) return <EmptyState icon="tag" title={t("admin_mkt_empty")} body={t("admin_mkt_empty_s")} />;

  const byStatus = tally(MARKETING_STATUSES, tasks.map((x) => x.status));
  const byRole = tally(MARKETING_ROLES, tasks.map((x) => x.role));
  const blogCounts = tally(BLOG_STAGES, blog.map((b) => b.status));
  const pipeline = BLOG_STAGES.filter((s) => blogCounts[s] > 0).map((s) => `${t(`admin_blog_st_${s}`)} ${blogCounts[s]}`);
  const shown = tasks.filter((x) => (!role || x.role === role) && (!status || x.status === status));

  return (
    <>
      <div className="ad-kpis">
        <AdminKpi label={t("admin_mkt_total")} value={tasks.length} />
        {MARKETING_STATUSES.map((s) => (
          <AdminKpi key={s} label={t(`agents_mkt_status_${s}`)} value={byStatus[s]} />
        ))}
        {MARKETING_ROLES.map((r) => (
          <AdminKpi key={r} label={r} value={byRole[r]} />
        ))}
      </div>
      <p className="ad-muted">
        {t("admin_mkt_pipeline")}
        {pipeline.length ? pipeline.join(" · ") : t("admin_mkt_pipeline_none")}
      </p>
      <Panel title={t("admin_mkt_clusters")}>
        <ul className="ad-list">
          {clusterProgress(tasks, t("admin_mkt_unassigned")).map((c) => (
            <li key={c.cluster}>
              <span className="ad-grow">{c.cluster}</span>
              <span className="tnum">
                {c.done}/{c.total} ({c.percent}%)
              </span>
            </li>
          ))}
        </ul>
      </Panel>
      <Panel title={t("admin_mkt_list")}>
        <div className="ad-bar">
          <ShellSelect
            value={role}
            label={t("admin_mkt_role_all")}
            onChange={setRole}
            options={[{ value: "", label: t("admin_mkt_role_all") }, ...MARKETING_ROLES.map((r) => ({ value: r, label: r }))]}
          />
          <ShellSelect
            value={status}
            label={t("admin_mkt_status_all")}
            onChange={setStatus}
            options={[{ value: "" as const, label: t("admin_mkt_status_all") }, ...MARKETING_STATUSES.map((s) => ({ value: s, label: t(`agents_mkt_status_${s}`) }))]}
          />
          <span className="ad-muted tnum">
            {shown.length} / {tasks.length}
          </span>
        </div>
        {shown.length === 0 ? (
          <p className="ad-muted">{t("admin_mkt_filtered_empty")}</p>
        ) : (
          <table className="ad-table">
            <thead>
              <tr>
                <th>{t("admin_col_status")}</th>
                <th>{t("admin_col_role")}</th>
                <th>{t("admin_col_type")}</th>
                <th>{t("admin_col_cluster")}</th>
                <th>{t("admin_col_title")}</th>
                <th>ICE</th>
              </tr>
            </thead>
            <tbody>
              {shown.map((x) => (
                <tr key={x.id}>
                  <td>{t(`agents_mkt_status_${x.status}`)}</td>
                  <td>{x.role || "—"}</td>
                  <td>{x.type || "—"}</td>
                  <td>{x.cluster || t("admin_mkt_unassigned")}</td>
                  <td title={x.brief ?? undefined}>
                    <div>{x.title}</div>
                    {x.intent && <div className="ad-muted">{cutText(x.intent, 90)}</div>}
                  </td>
                  <td className="tnum">{iceText(x.ice)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </Panel>
    </>
  );
}
