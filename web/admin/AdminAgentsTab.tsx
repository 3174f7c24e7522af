// The agents board: who holds what (inferred, no column says it), what needs a person, each
// agent's activity, and the content agents' side.
import { useState } from "react";
import { ShellBadge, ShellSegmented } from "../core/ui/shell/ShellControls";
import { Panel } from "../core/ui/shell/Panel";
import type { Lang } from "../text/language";
import { fillPlaceholders, type Translator } from "../text/translator";
import { formatTime } from "./admin-rules";
import { agentFeeds, hasOpenEscalation, humanAttention, humanReasonText, inferAgentRole, oldestHours, type FeedRow } from "./agents-rules";
import { cutText, isDoneTask, tally } from "./pipeline-rules";
import { BLOG_STAGES, MARKETING_STATUSES, type BlogRequest, type DevQueueItem, type MarketingTask } from "./pipeline-service";
import { AdminKpi } from "./AdminKpi";
import { MARKETING_ROLES } from "./AdminMarketingTab";

export interface AdminAgentsTabProps {
  lang: Lang;
  t: Translator;
  queue: readonly DevQueueItem[];
  tasks: readonly MarketingTask[];
  blog: readonly BlogRequest[];
  now?: () => number;
}

export function AdminAgentsTab(props: AdminAgentsTabProps) {
  const { t } = props;
  const [team, setTeam] = useState<"dev" | "marketing">("dev");
  return (
    <>
      <div className="ad-bar">
        <ShellSegmented
          value={team}
          onChange={setTeam}
          options={[
            { value: "dev", label: t("agents_team_dev") },
            { value: "marketing", label: t("agents_team_marketing") },
          ]}
        />
        <span className="ad-muted">{t("agents_infer_note")}</span>
      </div>
      {team === "dev" ? <DevBoard {...props} /> : <MarketingBoard {...props} />}
    </>
  );
}

const FEED_LIMIT = 10;

function DevBoard({ lang, t, queue, now = Date.now }: AdminAgentsTabProps) {
  const clock = now();
  const attention = queue.map((item) => ({ item, reason: humanAttention(item) })).filter((a) => a.reason !== null);
  const human = queue.filter((item) => inferAgentRole(item) === "human");
  const statuses = tally(["queued", "in_progress", "shipped", "dismissed"] as const, queue.map((i) => i.status));
  const day = queue.filter((i) => i.status === "shipped" && clock - (Date.parse(i.updated_at) || 0) <= 86_400_000).length;
  const feeds = agentFeeds(queue);
  const hours = oldestHours(human, clock);

  return (
    <>
      <Panel title={t("agents_section_human_needed")}>
        {attention.length === 0 ? (
          <p className="ad-muted">{t("agents_human_needed_empty")}</p>
        ) : (
          <table className="ad-table">
            <thead>
              <tr>
                <th>#</th>
                <th>{t("agents_tbl_title")}</th>
                <th>{t("agents_tbl_type")}</th>
                <th>{t("agents_tbl_reason")}</th>
                <th>{t("agents_human_hint_col")}</th>
              </tr>
            </thead>
            <tbody>
              {attention.map(({ item, reason }) => (
                <tr key={item.id}>
                  <td className="tnum">{item.seq}</td>
                  <td>{cutText(item.title, 60)}</td>
                  <td>{t(`agents_human_hold_${reason}`)}</td>
                  <td>{cutText(humanReasonText(item), 60) || "—"}</td>
                  <td className="ad-muted">{t(`agents_human_hint_${reason}`)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </Panel>
      <div className="ad-kpis">
        {(["queued", "in_progress", "shipped", "dismissed"] as const).map((s) => (
          <AdminKpi key={s} label={t(`admin_q_status_${s}`)} value={statuses[s]} />
        ))}
        <AdminKpi label={t("agents_dev_summary_24h")} value={day} />
        <AdminKpi label={t("agents_dev_summary_human")} value={human.length} note={human.length ? t("agents_dev_summary_human_hint") : undefined} />
        <AdminKpi label={t("agents_dev_summary_esc")} value={queue.filter(hasOpenEscalation).length} />
      </div>
      <Panel title={t("agents_section_dev_feed")}>
        <div className="ad-columns">
          {(["autodev", "heal", "resolve", "director"] as const).map((role) => (
            <FeedCard key={role} lang={lang} t={t} role={role} rows={feeds[role]} />
          ))}
          <section className="ad-card" aria-label={t("agents_agent_human_label")}>
            <h4 className="ad-card__title">
              {t("agents_agent_human_label")} <span className="tnum">{human.length}</span>
            </h4>
            <p className="ad-muted">{t("agents_agent_human_desc")}</p>
            {human.length === 0 ? (
              <p className="ad-muted">{t("agents_no_items")}</p>
            ) : (
              <>
                {hours !== null && (
                  <p className="ad-muted">
                    {t("agents_sig_oldest")} {hours}h
                  </p>
                )}
                <h5>{t("agents_human_pending_header")}</h5>
                <ul className="ad-list">
                  {human.map((item) => (
                    <li key={item.id}>
                      <ShellBadge variant="accent">{t("agents_sig_needs_decision")}</ShellBadge>
                      <span className="tnum">#{item.seq}</span>
                      <span className="ad-grow">{cutText(item.title, 72)}</span>
                    </li>
                  ))}
                </ul>
              </>
            )}
          </section>
        </div>
      </Panel>
    </>
  );
}

function FeedCard({ lang, t, role, rows }: { lang: Lang; t: Translator; role: string; rows: FeedRow[] }) {
  return (
    <section className="ad-card" aria-label={t(`agents_agent_${role}_label`)}>
      <h4 className="ad-card__title">
        {t(`agents_agent_${role}_label`)} <span className="tnum">{rows.length}</span>
      </h4>
      <p className="ad-muted">{t(`agents_agent_${role}_desc`)}</p>
      {rows.length === 0 ? (
        <p className="ad-muted">{t("agents_feed_no_activity")}</p>
      ) : (
        <ul className="ad-list">
          {rows.slice(0, FEED_LIMIT).map((row) => (
            <li key={`${row.item.id}-${row.action}`}>
              <span className="ad-muted">{formatTime(row.at, lang)}</span>
              <ShellBadge>{t(`feed_action_${row.action}`)}</ShellBadge>
              <span className="tnum">#{row.item.seq}</span>
              <span className="ad-grow">{cutText(row.item.title, 72)}</span>
            </li>
          ))}
          {rows.length > FEED_LIMIT && <li className="ad-muted">{fillPlaceholders(t("agents_overflow_more"), { n: rows.length - FEED_LIMIT })}</li>}
        </ul>
      )}
    </section>
  );
}

function MarketingBoard({ t, tasks, blog }: AdminAgentsTabProps) {
  const byStatus = tally(MARKETING_STATUSES, tasks.map((x) => x.status));
  const funnel = tally(BLOG_STAGES, blog.map((b) => b.status));
  return (
    <>
      <div className="ad-kpis">
        {MARKETING_STATUSES.map((s) => (
          <AdminKpi key={s} label={t(`agents_mkt_status_${s}`)} value={byStatus[s]} />
        ))}
        <AdminKpi label={t("agents_mkt_blog_review")} value={funnel.review} note={funnel.review ? t("agents_mkt_blog_review_hint") : undefined} />
      </div>
      <Panel title={t("agents_section_roles")}>
        <div className="ad-kpis">
          <AdminKpi label={t("agents_role_cmo")} value={funnel.review} note={t("agents_mkt_review_pending")} />
          {MARKETING_ROLES.map((role) => {
            const mine = tasks.filter((x) => x.role === role);
            const done = mine.filter(isDoneTask).length;
            return <AdminKpi key={role} label={role} value={mine.length} note={`${t("agents_mkt_active")} ${mine.length - done} · ${t("agents_mkt_done")} ${done}`} />;
          })}
        </div>
      </Panel>
      <Panel title={t("agents_section_blog_funnel")}>
        <div className="ad-kpis">
          {BLOG_STAGES.map((s) => (
            <AdminKpi key={s} label={t(`agents_blog_stage_${s}`)} value={funnel[s]} />
          ))}
        </div>
      </Panel>
    </>
  );
}
