// The work tab: queue items by stage with their requests, the AI's verdict, the change and the
// decisions they wait for; promotion and status changes update the row in place.
import { useMemo, useState } from "react";
import { safeHttpUrl } from "../core/links";
import { Icon } from "../core/ui/icon";
import { EmptyState, ShellSelect } from "../core/ui/shell/ShellForm";
import { ShellButton } from "../core/ui/shell/ShellButton";
import { ShellBadge } from "../core/ui/shell/ShellControls";
import type { Lang } from "../text/language";
import type { Translator } from "../text/translator";
import { formatTime, shortId } from "./admin-rules";
import { DecisionCard } from "./DecisionCard";
import { priorityOf, type WorkStage } from "./pipeline-rules";
import { promoteDevQueueItem, setDevQueueStatus, type DevDecision, type DevQueueItem, type QueueStatus, type VocEntry } from "./pipeline-service";
import { SafeLink } from "./SafeLink";
import type { AdminAction } from "./use-admin-action";
import type { AdminList } from "./use-admin-list";

export interface AdminWorkTabProps {
  lang: Lang;
  t: Translator;
  work: { item: DevQueueItem; stage: WorkStage }[];
  open: Map<string, DevDecision[]>;
  queue: AdminList<DevQueueItem>;
  decisions: AdminList<DevDecision>;
  voc: readonly VocEntry[];
  action: AdminAction;
}

const STATUS_CHOICES: readonly QueueStatus[] = ["in_progress", "shipped", "dismissed"];

export function AdminWorkTab({ lang, t, work, open, queue, decisions, voc, action }: AdminWorkTabProps) {
  const [chosen, setChosen] = useState<string | null>(null);
  const selected = work.find((w) => w.item.id === chosen) ?? work[0];

  if (queue.loading) return <p className="ad-status">…</p>;
  if (queue.error) return <p className="ad-alert" role="alert">{queue.error}</p>;
  if (!selected) return <EmptyState icon="check" title={t("admin_work_empty")} body={t("admin_work_empty_s")} />;

  return (
    <div className="ad-split">
      <ul className="ad-worklist" aria-label={t("admin_tab_work")}>
        {work.map(({ item, stage }) => (
          <li key={item.id}>
            <button type="button" className="ad-workrow" aria-pressed={item.id === selected.item.id} onClick={() => setChosen(item.id)}>
              <ShellBadge variant={stage === "review" ? "accent" : "neutral"}>{t(`admin_stage_${stage}`)}</ShellBadge>
              <Icon name={item.source === "error" ? "warn" : "comment"} size={14} />
              <span className="ad-muted tnum">#{item.seq}</span>
              <span className="ad-grow">{item.title}</span>
              {open.has(item.id) && <span className="ad-dot">● {t("admin_work_needs_you")}</span>}
              <span className="ad-muted tnum">P{priorityOf(item)}</span>
            </button>
          </li>
        ))}
      </ul>
      <WorkDetail
        lang={lang}
        t={t}
        item={selected.item}
        stage={selected.stage}
        decisions={open.get(selected.item.id) ?? []}
        voc={voc.find((v) => v.id === selected.item.ref) ?? null}
        action={action}
        onPatched={(patch) => queue.update((rows) => rows.map((r) => (r.id === selected.item.id ? { ...r, ...patch } : r)))}
        onDecided={() => void decisions.reload()}
      />
    </div>
  );
}

interface WorkDetailProps {
  lang: Lang;
  t: Translator;
  item: DevQueueItem;
  stage: WorkStage;
  decisions: DevDecision[];
  voc: VocEntry | null;
  action: AdminAction;
  onPatched: (patch: Partial<DevQueueItem>) => void;
  onDecided: () => void;
}

function WorkDetail({ lang, t, item, stage, decisions, voc, action, onPatched, onDecided }: WorkDetailProps) {
  const ref = typeof item.metadata.autodev_ref === "string" ? item.metadata.autodev_ref : null;
  const promote = async () => {
    if (await action.run(`promote:${item.id}`, () => promoteDevQueueItem(item.id)))
      onPatched({ ai_verdict: "real", status: "queued", updated_at: new Date().toISOString() });
  };
  const changeStatus = async (next: "" | QueueStatus) => {
    if (next && (await action.run(`status:${item.id}`, () => setDevQueueStatus(item.id, next)))) onPatched({ status: next, updated_at: new Date().toISOString() });
  };
  const statusOptions = useMemo(
    () => [{ value: "" as const, label: t("admin_set_status") }, ...STATUS_CHOICES.map((s) => ({ value: s, label: t(`admin_q_status_${s}`) }))],
    [t],
  );

  return (
    <section className="ad-detail" aria-label={item.title}>
      <div className="ad-bar">
        <ShellBadge variant="accent">{t(`admin_stage_${stage}`)}</ShellBadge>
        <ShellBadge>{t(`admin_q_source_${item.source}`)}</ShellBadge>
        <span className="ad-muted tnum">P{priorityOf(item)}</span>
        <span className="ad-muted">{formatTime(item.updated_at, lang)}</span>
      </div>
      <h3 className="ad-card__title">
        <span className="ad-muted tnum">#{item.seq}</span> {item.title}
      </h3>
      <h4>{t("admin_work_origin")}</h4>
      {item.source === "voc" ? (
        <div>
          {voc && <ShellBadge>{t(`voc_type_${voc.type}`)}</ShellBadge>}
          {voc?.body && <p className="ad-pre">{voc.body}</p>}
          {voc && (
            <p className="ad-muted">
              {t("admin_work_reporter")}: {voc.reporter_name || voc.reporter_email || shortId(voc.reporter)} · {formatTime(voc.created_at, lang)}
            </p>
          )}
        </div>
      ) : (
        <div>
          <p className="ad-mono">{item.title}</p>
          <p className="ad-muted">
            {t("admin_work_recent_24h")} {item.cluster_count ?? 1}
            {t("admin_ov_occ")}
          </p>
        </div>
      )}
      {(item.ai_verdict || item.rationale) && (
        <>
          <h4>{t("admin_work_ai")}</h4>
          {item.ai_verdict && <ShellBadge variant="ai">{item.ai_verdict}</ShellBadge>}
          {item.rationale && <p className="ad-pre">{item.rationale}</p>}
        </>
      )}
      <h4>{t("admin_work_dev")}</h4>
      <p>
        {t(`admin_q_status_${item.status}`)} ·{" "}
        {!ref ? (
          <span className="ad-muted">{t("admin_work_no_change")}</span>
        ) : (
          <SafeLink href={ref}>{safeHttpUrl(ref) ? `${t("admin_work_change")} →` : ref}</SafeLink>
        )}
      </p>
      <h4>{t("admin_work_action")}</h4>
      {decisions.length > 0 ? (
        decisions.map((d) => <DecisionCard key={d.id} lang={lang} t={t} decision={d} action={action} onDecided={onDecided} />)
      ) : (
        <p className="ad-muted">{item.status === "shipped" ? t("admin_work_shipped_note") : t("admin_work_no_action")}</p>
      )}
      <div className="ad-actions">
        {!(item.status === "queued" && item.ai_verdict === "real") && (
          <ShellButton disabled={action.busy !== null} busy={action.busy === `promote:${item.id}`} onClick={() => void promote()}>
            {t("admin_q_promote")}
          </ShellButton>
        )}
        <ShellSelect value="" label={t("admin_set_status")} disabled={action.busy !== null} options={statusOptions} onChange={(v) => void changeStatus(v)} />
      </div>
    </section>
  );
}
