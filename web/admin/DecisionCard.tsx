// One decision an agent asks of the operators: approve, reject or ask for changes (with a
// note); a choose-option decision needs its option before it can be approved.
import { useState } from "react";
import { ShellButton } from "../core/ui/shell/ShellButton";
import { ShellBadge } from "../core/ui/shell/ShellControls";
import type { Lang } from "../text/language";
import type { Translator } from "../text/translator";
import { formatTime } from "./admin-rules";
import { cutText } from "./pipeline-rules";
import { decideDecision, type DevDecision } from "./pipeline-service";
import { SafeLink } from "./SafeLink";
import type { AdminAction } from "./use-admin-action";

export interface DecisionCardProps {
  lang: Lang;
  t: Translator;
  decision: DevDecision;
  action: AdminAction;
  onDecided: () => void;
}

export function DecisionCard({ lang, t, decision, action, onDecided }: DecisionCardProps) {
  const [note, setNote] = useState("");
  const [option, setOption] = useState(decision.chosen_option ?? "");
  const choosing = decision.kind === "choose_option";
  const trimmed = note.trim();
  const art = decision.artifact ?? {};
  const staging = art.staging === undefined || art.staging === null ? "" : typeof art.staging === "string" ? art.staging : JSON.stringify(art.staging);
  const decide = async (status: "approved" | "rejected" | "needs_changes") => {
    const done = await action.run(`decision:${decision.id}`, () => decideDecision(decision.id, status, trimmed || undefined, choosing ? option || undefined : undefined));
    if (done) onDecided();
  };
  const idle = action.busy === null;

  return (
    <article className="ad-card" aria-label={decision.title}>
      <div className="ad-bar">
        <ShellBadge variant="info">{t(`admin_dec_kind_${decision.kind}`)}</ShellBadge>
        {decision.risk_class && (
          <span className={decision.risk_class === "high" ? "ad-risk ad-risk--high" : "ad-risk"}>{decision.risk_class.toUpperCase()}</span>
        )}
        {decision.status === "needs_changes" && <ShellBadge variant="accent">{t("admin_dec_status_needs_changes")}</ShellBadge>}
        <span className="ad-muted">{formatTime(decision.created_at, lang)}</span>
      </div>
      <h4 className="ad-card__title">{decision.title}</h4>
      {decision.summary && <p className="ad-pre">{decision.summary}</p>}
      {(art.branch || art.compare_url) && (
        <div className="ad-muted">
          {t("admin_dec_branch")}: <SafeLink href={art.compare_url}>{art.branch || art.compare_url}</SafeLink>
        </div>
      )}
      {art.diffstat && <div className="ad-muted ad-mono">diff {art.diffstat}</div>}
      {staging && (
        <div className="ad-muted">
          {t("admin_dec_staging")}: {cutText(staging, 200)}
        </div>
      )}
      {choosing && (
        <fieldset className="ad-options">
          <legend>{t("admin_dec_choose_ph")}</legend>
          {decision.options.map((o) => (
            <label key={o.key} className="ad-option">
              <input type="radio" name={`option-${decision.id}`} value={o.key} checked={option === o.key} onChange={() => setOption(o.key)} />
              <span>{o.label || o.key}</span>
              {o.detail && <span className="ad-muted">{o.detail}</span>}
            </label>
          ))}
        </fieldset>
      )}
      <textarea className="ad-note" value={note} placeholder={t("admin_dec_note_ph")} aria-label={t("admin_dec_note_ph")} onChange={(e) => setNote(e.target.value)} />
      <div className="ad-actions">
        <ShellButton variant="primary" disabled={!idle || (choosing && !option)} onClick={() => void decide("approved")}>
          {t("admin_dec_approve")}
        </ShellButton>
        <ShellButton disabled={!idle} onClick={() => void decide("rejected")}>
          {t("admin_dec_reject")}
        </ShellButton>
        <ShellButton disabled={!idle || !trimmed} onClick={() => void decide("needs_changes")}>
          {t("admin_dec_changes")}
        </ShellButton>
      </div>
    </article>
  );
}
