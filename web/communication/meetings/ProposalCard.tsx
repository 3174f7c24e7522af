// One proposal of a meeting's analysis; open ones offer their accept, link and dismiss.
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { DICTIONARIES } from "../../text/dictionary";
import type { Lang } from "../../text/language";
import { ACCEPT_LABEL, KIND_LABEL, proposalStateKey } from "./proposal-view";
import type { MeetingProposal } from "./service";

interface ProposalCardProps {
  proposal: MeetingProposal;
  lang: Lang;
  canWrite: boolean;
  busy: boolean;
  onAccept: () => void;
  onLink: () => void;
  onDismiss: () => void;
}

export function ProposalCard({ proposal: p, lang, canWrite, busy, onAccept, onLink, onDismiss }: ProposalCardProps) {
  const text = DICTIONARIES[lang].meeting;
  const open = p.status === "proposed";
  return (
    <li className={`mt-proposal${open ? "" : " mt-proposal--resolved"}`}>
      <div className="mt-proposal__head">
        <span className={`mt-kind mt-kind--${p.kind}`}>{text[KIND_LABEL[p.kind]]}</span>
        <strong>{p.title}</strong>
        <span className="mt-badge">{text[proposalStateKey(p)]}</span>
      </div>
      {p.duplicate_hint && <p className="rec-muted">{`≒ ${text.dupHintLabel}: ${p.duplicate_hint.title}`}</p>}
      {p.detail && <p>{p.detail}</p>}
      {p.source_quote && (
        <blockquote className="mt-quote">
          <span className="rec-muted">{text.sourceQuote}</span> {p.source_quote}
        </blockquote>
      )}
      {(p.assignee_hint || p.due_hint) && (
        <p className="rec-muted">
          {p.assignee_hint && `${text.assigneeHint}: ${p.assignee_hint}`}
          {p.assignee_hint && p.due_hint && " · "}
          {p.due_hint && `${text.dueHint}: ${p.due_hint}`}
        </p>
      )}
      {canWrite && open && (
        <div className="mt-proposal__actions">
          <ShellButton size="sm" variant="primary" disabled={busy} onClick={onAccept}>{text[ACCEPT_LABEL[p.kind]]}</ShellButton>
          {p.duplicate_hint && <ShellButton size="sm" disabled={busy} onClick={onLink}>{text.linkExisting}</ShellButton>}
          <ShellButton size="sm" variant="ghost" disabled={busy} onClick={onDismiss}>{text.dismiss}</ShellButton>
        </div>
      )}
    </li>
  );
}
