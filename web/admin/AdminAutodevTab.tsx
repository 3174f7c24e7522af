// The autodev tab: the queue as the development agents see it (approval first) and the
// latest deployments.
import { EmptyState } from "../core/ui/shell/ShellForm";
import { ShellButton } from "../core/ui/shell/ShellButton";
import { ShellBadge } from "../core/ui/shell/ShellControls";
import { Panel } from "../core/ui/shell/Panel";
import type { Lang } from "../text/language";
import type { Translator } from "../text/translator";
import { formatTime, shortId } from "./admin-rules";
import { cutText, formatDuration, priorityOf, sortAutodev } from "./pipeline-rules";
import { approveDevQueueItem, type DeployLogEntry, type DevQueueItem } from "./pipeline-service";
import { SafeLink } from "./SafeLink";
import type { AdminAction } from "./use-admin-action";
import type { AdminList } from "./use-admin-list";

export interface AdminAutodevTabProps {
  lang: Lang;
  t: Translator;
  queue: AdminList<DevQueueItem>;
  deploys: readonly DeployLogEntry[];
  action: AdminAction;
}

export function AdminAutodevTab({ lang, t, queue, deploys, action }: AdminAutodevTabProps) {
  const items = sortAutodev(queue.rows);
  const approve = async (id: string) => {
    if (await action.run(`approve:${id}`, () => approveDevQueueItem(id))) await queue.reload();
  };
  return (
    <>
      <Panel title={t("admin_ad_queue")}>
        {queue.error ? (
          <p className="ad-alert" role="alert">{queue.error}</p>
        ) : items.length === 0 ? (
          <EmptyState icon="magic" title={t("admin_ad_empty")} body={t("admin_ad_empty_s")} />
        ) : (
          items.map((item) => <AutodevCard key={item.id} lang={lang} t={t} item={item} action={action} onApprove={() => void approve(item.id)} />)
        )}
      </Panel>
      <Panel title={t("admin_ad_deploys")}>
        {deploys.length === 0 ? (
          <p className="ad-muted">{t("admin_ad_deploys_none")}</p>
        ) : (
          <table className="ad-table">
            <tbody>
              {deploys.map((d) => (
                <tr key={d.id}>
                  <td>{formatTime(d.deployed_at, lang)}</td>
                  <td>{d.release_subject || shortId(d.to_sha)}</td>
                  <td className="tnum">
                    {d.shipped_items.length}
                    {t("admin_ad_items")}
                  </td>
                  <td>
                    <ShellBadge>{d.status === "rolled_back" ? t("admin_ad_rolled_back") : t("admin_ad_shipped")}</ShellBadge>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </Panel>
    </>
  );
}

interface AutodevCardProps {
  lang: Lang;
  t: Translator;
  item: DevQueueItem;
  action: AdminAction;
  onApprove: () => void;
}

function AutodevCard({ lang, t, item, action, onApprove }: AutodevCardProps) {
  const review = item.review_verdict;
  const issues = Array.isArray(review?.issues) ? review.issues : [];
  const run = item.run_metrics;
  const outcome = run?.outcome === "pr" || run?.outcome === "deferred" || run?.outcome === "failed" ? run.outcome : null;
  return (
    <article className={item.needs_approval ? "ad-card ad-card--hot" : "ad-card"} aria-label={item.title}>
      <div className="ad-bar">
        <ShellBadge>{t(`admin_q_status_${item.status}`)}</ShellBadge>
        <ShellBadge>{t(`admin_q_source_${item.source}`)}</ShellBadge>
        {item.needs_approval && <ShellBadge variant="accent">{t("admin_ad_needs_approval")}</ShellBadge>}
        {item.approved_at && (
          <ShellBadge variant="info">
            {t("admin_ad_approved")} {formatTime(item.approved_at, lang)}
          </ShellBadge>
        )}
        <span className="ad-muted tnum">P{priorityOf(item)}</span>
        <span className="ad-muted">{formatTime(item.updated_at, lang)}</span>
      </div>
      <h4 className="ad-card__title">{item.title}</h4>
      {item.rationale && <p className="ad-pre">{item.rationale}</p>}
      <div className="ad-bar">
        {review && (
          <ShellBadge>
            {t("admin_ad_review")} {review.verdict === "block" ? t("admin_ad_block") : t("admin_ad_pass")} {issues.length}
          </ShellBadge>
        )}
        {outcome && <ShellBadge>{t(`admin_ad_outcome_${outcome}`)}</ShellBadge>}
        {run && (
          <span className="ad-muted">
            {t("admin_ad_duration")} {formatDuration(run.durationSec)} · {t("admin_ad_turns")} {typeof run.turns === "number" ? run.turns : "—"}
          </span>
        )}
        {item.pr_url && <SafeLink href={item.pr_url}>PR</SafeLink>}
      </div>
      {issues.length > 0 && (
        <ul className="ad-issues">
          {issues.slice(0, 6).map((issue, i) => (
            <li key={i}>{cutText(typeof issue === "string" ? issue : JSON.stringify(issue), 200)}</li>
          ))}
        </ul>
      )}
      {item.spec && (
        <details>
          <summary>{t("admin_ad_spec")}</summary>
          <pre className="ad-spec">{item.spec}</pre>
        </details>
      )}
      {item.needs_approval && (
        <div className="ad-actions">
          <ShellButton variant="primary" disabled={action.busy !== null} busy={action.busy === `approve:${item.id}`} onClick={onApprove}>
            {t("admin_ad_approve_btn")}
          </ShellButton>
        </div>
      )}
    </article>
  );
}
