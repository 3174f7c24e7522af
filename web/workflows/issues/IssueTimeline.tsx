// An issue's comments (with the composer for comment rights) and its activity log.
import { useState, type KeyboardEvent } from "react";
import { supabase } from "../../core/backend/client";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { useDictionary } from "../../text/lang";
import { errorText } from "../status";
import { activityText, activityTime } from "./activity-text";
import { personName, type PeopleBook } from "./people";
import { addIssueComment } from "./service";
import type { IssueActivity, IssueComment } from "./types";

export interface IssueCommentsProps {
  issueId: string;
  comments: readonly IssueComment[];
  canComment: boolean;
  people: PeopleBook;
  onChanged: () => void | Promise<void>;
  onError: (message: string) => void;
}

export function IssueComments({ issueId, comments, canComment, people, onChanged, onError }: IssueCommentsProps) {
  const text = useDictionary().issues.detail;
  const [body, setBody] = useState("");
  const [sending, setSending] = useState(false);
  const send = async () => {
    if (!body.trim() || sending) return;
    setSending(true);
    try {
      await addIssueComment(supabase, issueId, body.trim());
      setBody("");
      await onChanged();
    } catch (failure) {
      onError(errorText(failure));
    } finally {
      setSending(false);
    }
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      void send();
    }
  };
  return (
    <section className="iss-section">
      <h3>{text.commentsSection}</h3>
      {comments.length === 0 ? (
        <p className="iss-muted">{text.noComments}</p>
      ) : (
        comments.map((comment) => (
          <p key={comment.id} className="iss-comment">
            <strong>{personName(comment.author, people)}</strong> <span className="iss-muted">{activityTime(comment.created_at)}</span>
            <br />
            {comment.body}
          </p>
        ))
      )}
      {canComment ? (
        <div className="iss-row">
          <textarea
            className="iss-textarea"
            aria-label={text.commentPlaceholder}
            placeholder={text.commentPlaceholder}
            value={body}
            onChange={(event) => setBody(event.target.value)}
            onKeyDown={onKeyDown}
          />
          <ShellButton size="sm" icon="send" disabled={!body.trim()} busy={sending} onClick={() => void send()}>
            {text.commentSend}
          </ShellButton>
        </div>
      ) : (
        <p className="iss-muted" role="note">
          {text.noComment} — {text.noCommentRemedy}
        </p>
      )}
    </section>
  );
}

export function IssueActivityLog({ activity, people }: { activity: readonly IssueActivity[]; people: PeopleBook }) {
  const text = useDictionary().issues;
  return (
    <section className="iss-section">
      <h3>{text.detail.activitySection}</h3>
      {activity.length === 0 ? (
        <p className="iss-muted">{text.detail.noActivity}</p>
      ) : (
        <ul className="iss-stamps" aria-label={text.detail.activitySection}>
          {activity.map((entry) => (
            <li key={entry.id}>
              <span>
                {personName(entry.actor, people)} · {activityText(entry, text)}
              </span>
              <span className="dv-grow" />
              <span className="iss-muted">{activityTime(entry.created_at)}</span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
