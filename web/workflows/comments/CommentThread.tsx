// The comments of an issue, RFI or submittal: bodies with their mention chips, and the
// mention composer for those with the comment right, whose picks are encoded before sending.
import { useState } from "react";
import { useMentionCandidates, type MentionMember } from "../../communication/mentions/candidates";
import { MentionInput } from "../../communication/mentions/MentionInput";
import { encodeMentions, type MentionPick } from "../../communication/mentions/mentions";
import { MentionText } from "../../communication/mentions/MentionText";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { useLang } from "../../text/lang";
import { activityTime } from "../issues/activity-text";
import { errorText } from "../status";
import "./comments.css";
import { AccessNotice } from "../../core/ui/shell/AccessNotice";

export interface CommentThreadTexts {
  readonly heading: string;
  readonly empty: string;
  readonly placeholder: string;
  readonly send: string;
  /** Shown instead of the composer without the comment right; nothing when absent. */
  readonly noRightsNote?: string;
  readonly noRightsRemedy?: string;
}

export interface ThreadComment {
  readonly id: string;
  readonly author: string | null;
  readonly body: string;
  readonly created_at: string;
}

export interface CommentThreadProps {
  texts: CommentThreadTexts;
  comments: readonly ThreadComment[];
  /** A guest row has no author; the caller names it. */
  authorName: (id: string | null) => string;
  projectId: string;
  members: readonly MentionMember[];
  meId: string;
  meLabel: string;
  canComment: boolean;
  /** Stores the encoded body. */
  onSend: (body: string) => Promise<unknown>;
  /** Reloads the comments after a send. */
  onSent: () => void | Promise<void>;
  onError: (message: string) => void;
  /** The section class of the screen it sits in. */
  className: string;
}

export function CommentThread(props: CommentThreadProps) {
  const { texts, onError } = props;
  const { lang } = useLang();
  const candidates = useMentionCandidates(props.projectId, props.members, lang);
  const [body, setBody] = useState("");
  const [picks, setPicks] = useState<MentionPick[]>([]);
  const [sending, setSending] = useState(false);
  const send = async () => {
    const encoded = encodeMentions(body, picks).trim();
    if (!encoded || sending) return;
    setSending(true);
    try {
      await props.onSend(encoded);
      setBody("");
      setPicks([]);
      await props.onSent();
    } catch (failure) {
      onError(errorText(failure));
    } finally {
      setSending(false);
    }
  };
  return (
    <section className={props.className}>
      <h3>{texts.heading}</h3>
      {props.comments.length === 0 ? (
        <p className="cm-muted">{texts.empty}</p>
      ) : (
        <ul className="cm-list" aria-label={texts.heading}>
          {props.comments.map((comment) => (
            <li key={comment.id} className="cm-comment">
              <strong>{props.authorName(comment.author)}</strong> <span className="cm-muted">{activityTime(comment.created_at)}</span>
              <p className="cm-body">
                <MentionText body={comment.body} members={candidates} currentUserId={props.meId} meLabel={props.meLabel} />
              </p>
            </li>
          ))}
        </ul>
      )}
      {props.canComment ? (
        <div className="cm-compose">
          <MentionInput
            value={body}
            onChange={setBody}
            picks={picks}
            onPicksChange={setPicks}
            members={candidates}
            currentUserId={props.meId}
            lang={lang}
            placeholder={texts.placeholder}
            disabled={sending}
            onSubmitShortcut={() => void send()}
            align="up"
          />
          <ShellButton size="sm" icon="send" disabled={!body.trim()} busy={sending} onClick={() => void send()}>
            {texts.send}
          </ShellButton>
        </div>
      ) : (
        texts.noRightsNote && <AccessNotice className="cm-muted" reason={texts.noRightsNote} remedy={texts.noRightsRemedy} />
      )}
    </section>
  );
}
