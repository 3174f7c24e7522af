// Comments, activity and watchers of an RFI or a submittal.
import { useState } from "react";
import type { MentionMember } from "../../communication/mentions/candidates";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { CommentThread } from "../comments/CommentThread";
import { activityTime } from "../issues/activity-text";
import { useReloadingAction } from "./useRecordAction";

export interface DiscussionTexts {
  readonly comments: string;
  readonly addComment: string;
  readonly commentPh: string;
  readonly noComments: string;
  readonly activity: string;
  readonly watchers: string;
  readonly addWatcher: string;
  readonly removeWatcher: string;
  readonly external: string;
}

export interface RecordDiscussionProps {
  texts: DiscussionTexts;
  comments: readonly { id: string; author: string | null; body: string; created_at: string }[];
  activity: readonly { id: string; actor: string | null; created_at: string; text: string }[];
  watchers: readonly { user_id: string }[];
  projectId: string;
  /** Active members: watcher choices and mention candidates. */
  members: readonly (MentionMember & { id: string; name: string })[];
  nameOf: (userId: string | null) => string;
  meId: string;
  meLabel: string;
  canComment: boolean;
  canManage: boolean;
  actions: {
    comment: (body: string) => Promise<unknown>;
    addWatcher: (userId: string) => Promise<unknown>;
    removeWatcher: (userId: string) => Promise<unknown>;
  };
  /** Reloads the lists after a change. */
  onChanged: () => Promise<void>;
  onError: (message: string) => void;
}

export function RecordDiscussion(props: RecordDiscussionProps) {
  const { texts, nameOf } = props;
  const [watcher, setWatcher] = useState("");
  const { busy, run } = useReloadingAction(props.onChanged, props.onError);
  const watching = new Set(props.watchers.map((w) => w.user_id));
  const candidates = props.members.filter((member) => !watching.has(member.id));
  return (
    <>
      <CommentThread
        className="rec-section"
        texts={{ heading: texts.comments, empty: texts.noComments, placeholder: texts.commentPh, send: texts.addComment }}
        comments={props.comments}
        authorName={nameOf}
        projectId={props.projectId}
        members={props.members}
        meId={props.meId}
        meLabel={props.meLabel}
        canComment={props.canComment}
        onSend={props.actions.comment}
        onSent={props.onChanged}
        onError={props.onError}
      />
      <section className="rec-section">
        <h3>{texts.activity}</h3>
        <ul className="rec-list">
          {props.activity.map((entry) => (
            <li key={entry.id} className="rec-muted">
              {nameOf(entry.actor)} · {entry.text} <span>{activityTime(entry.created_at)}</span>
            </li>
          ))}
        </ul>
      </section>
      <section className="rec-section">
        <h3>{texts.watchers}</h3>
        <ul className="rec-list">
          {props.watchers.map((w) => (
            <li key={w.user_id} className="rec-row">
              {nameOf(w.user_id)}
              {(props.canManage || w.user_id === props.meId) && (
                <ShellButton size="sm" variant="ghost" disabled={busy} onClick={() => void run(() => props.actions.removeWatcher(w.user_id))}>
                  {texts.removeWatcher}
                </ShellButton>
              )}
            </li>
          ))}
        </ul>
        {props.canManage && candidates.length > 0 && (
          <div className="rec-row">
            <select value={watcher} onChange={(e) => setWatcher(e.target.value)} aria-label={texts.watchers}>
              <option value="">—</option>
              {candidates.map((m) => (
                <option key={m.id} value={m.id}>{m.name}</option>
              ))}
            </select>
            <ShellButton size="sm" disabled={busy || !watcher} onClick={() => void run(async () => {
              await props.actions.addWatcher(watcher);
              setWatcher("");
            })}>
              {texts.addWatcher}
            </ShellButton>
          </div>
        )}
      </section>
    </>
  );
}
