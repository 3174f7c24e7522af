// One issue in the editor's panel: its fields, workflow, assignee, stamp, impact, watchers,
// photos, comments and activity. Every failure goes to the panel's error bar.
import { useCallback, useEffect, useRef, useState } from "react";
import { supabase } from "../../core/backend/client";
import { useConfirm } from "../../core/feedback/confirm";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { Field, ShellSelect } from "../../core/ui/shell/ShellForm";
import { useDictionary } from "../../text/lang";
import { CommentThread } from "../comments/CommentThread";
import { ExternalShareSection, RECORD_LINK_COLORS } from "../guest/ExternalShareSection";
import { createIssueExternalToken, listIssueExternalTokens, revokeExternalToken } from "../guest/links";
import {
  errorText,
  issueNextStatuses,
  issueTransitionKind,
  issueTransitionLabelKey,
  normalizeIssueStatus,
  normalizePriority,
  PRIORITIES,
  workflowErrorMessage,
  type IssueStatus,
  type Priority,
} from "../status";
import { IssueStatusChip, PriorityChip } from "./chips";
import { IssueImpactFields } from "./IssueImpactFields";
import { IssuePhotos } from "./IssuePhotos";
import { IssueActivityLog } from "./IssueActivityLog";
import { IssueWatchers } from "./IssueWatchers";
import { activeMembers, personName, type IssueMember, type PeopleBook } from "./people";
import { issueRights, type IssueRights } from "./rights";
import {
  addIssueComment,
  assignIssue,
  deleteIssue,
  listIssueActivity,
  listIssueComments,
  listIssuePhotos,
  listIssueWatchers,
  setIssueStatus,
  updateIssue,
} from "./service";
import type { Issue, IssueActivity, IssueComment, IssuePhoto, IssueStamp, IssueWatcher } from "./types";

interface DetailLists {
  comments: IssueComment[];
  activity: IssueActivity[];
  photos: IssuePhoto[];
  watchers: IssueWatcher[];
}

export interface IssueDetailProps {
  issue: Issue;
  role: string;
  meId: string;
  members: readonly IssueMember[];
  stamps: readonly IssueStamp[];
  people: PeopleBook;
  onChanged: () => void | Promise<void>;
  onBack: () => void;
  onError: (message: string) => void;
  onManageStamps?: () => void;
}

function useDetailLists(issueId: string, onError: (message: string) => void) {
  const [lists, setLists] = useState<DetailLists | null>(null);
  const generation = useRef(0);
  const reload = useCallback(async () => {
    const mine = ++generation.current;
    try {
      const [comments, activity, photos, watchers] = await Promise.all([
        listIssueComments(supabase, issueId),
        listIssueActivity(supabase, issueId),
        listIssuePhotos(supabase, issueId),
        listIssueWatchers(supabase, issueId),
      ]);
      if (mine === generation.current) setLists({ comments, activity, photos, watchers });
    } catch (failure) {
      if (mine === generation.current) onError(errorText(failure));
    }
  }, [issueId, onError]);
  useEffect(() => {
    setLists(null);
    void reload();
  }, [reload]);
  return { lists, reload };
}

export function IssueDetail(props: IssueDetailProps) {
  const { issue, members, people, onError } = props;
  const dictionary = useDictionary();
  const text = dictionary.issues;
  const detail = text.detail;
  const confirm = useConfirm();
  const rights: IssueRights = issueRights(props.role, props.meId, issue);
  const { lists, reload } = useDetailLists(issue.id, onError);
  const [busy, setBusy] = useState(false);
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState({ title: "", description: "", priority: "normal" as Priority, due: "" });
  const status = normalizeIssueStatus(issue.status);

  const act = async (action: () => Promise<unknown>, translate?: (failure: unknown) => string) => {
    setBusy(true);
    onError("");
    try {
      await action();
      await Promise.all([props.onChanged(), reload()]);
      return true;
    } catch (failure) {
      onError(translate ? translate(failure) : errorText(failure));
      return false;
    } finally {
      setBusy(false);
    }
  };
  const refreshAll = async () => {
    await Promise.all([props.onChanged(), reload()]);
  };
  const move = (to: IssueStatus) =>
    act(
      () => setIssueStatus(supabase, issue.id, to, status),
      (failure) => workflowErrorMessage(failure, (s) => text.status[normalizeIssueStatus(s)], detail),
    );
  const startEdit = () => {
    setDraft({ title: issue.title, description: issue.description ?? "", priority: normalizePriority(issue.priority), due: issue.due_date ?? "" });
    setEditing(true);
  };
  const saveEdit = async () => {
    const saved = await act(() =>
      updateIssue(supabase, issue.id, {
        title: draft.title.trim() || issue.title,
        description: draft.description,
        priority: draft.priority,
        due_date: draft.due || null,
      }),
    );
    if (saved) setEditing(false);
  };
  const remove = async () => {
    if (!(await confirm({ title: detail.delete, message: detail.deleteConfirm, danger: true, confirmLabel: detail.delete }))) return;
    setBusy(true);
    try {
      await deleteIssue(supabase, issue.id);
      props.onBack();
      await props.onChanged();
    } catch (failure) {
      onError(errorText(failure));
      setBusy(false);
    }
  };
  const assignable = activeMembers(members);
  const listLinks = useCallback(() => listIssueExternalTokens(supabase, issue.id), [issue.id]);

  return (
    <div className="iss-detail" aria-busy={busy || undefined}>
      <div className="iss-row">
        <ShellButton size="sm" variant="ghost" icon="chevLeft" onClick={props.onBack}>
          {detail.back}
        </ShellButton>
        <strong>#{issue.number}</strong>
      </div>

      {editing ? (
        <section className="iss-section">
          <Field label={text.form.titleLabel}>
            <div className="sh-input">
              <input aria-label={text.form.titleLabel} value={draft.title} onChange={(e) => setDraft({ ...draft, title: e.target.value })} />
            </div>
          </Field>
          <Field label={text.form.descLabel}>
            <textarea className="iss-textarea" aria-label={text.form.descLabel} value={draft.description} onChange={(e) => setDraft({ ...draft, description: e.target.value })} />
          </Field>
          <Field label={text.form.priorityLabel}>
            <ShellSelect<Priority>
              label={text.form.priorityLabel}
              value={draft.priority}
              onChange={(priority) => setDraft({ ...draft, priority })}
              options={PRIORITIES.map((value) => ({ value, label: text.priority[value] }))}
            />
          </Field>
          <Field label={text.form.dueLabel}>
            <div className="sh-input">
              <input type="date" aria-label={text.form.dueLabel} value={draft.due} onChange={(e) => setDraft({ ...draft, due: e.target.value })} />
            </div>
          </Field>
          <div className="iss-row">
            <ShellButton size="sm" variant="primary" busy={busy} onClick={() => void saveEdit()}>
              {detail.save}
            </ShellButton>
            <ShellButton size="sm" variant="ghost" onClick={() => setEditing(false)}>
              {detail.cancel}
            </ShellButton>
          </div>
        </section>
      ) : (
        <section className="iss-section">
          <div className="iss-row">
            <h3>{issue.title}</h3>
            <span className="dv-grow" />
            {rights.field && (
              <ShellButton size="sm" variant="ghost" icon="edit" onClick={startEdit}>
                {detail.edit}
              </ShellButton>
            )}
          </div>
          <p>{issue.description || "—"}</p>
          <div className="iss-row">
            <PriorityChip priority={issue.priority} />
            <span>
              {detail.due}: {issue.due_date || detail.noDue}
            </span>
            <span>
              {detail.createdBy}: {personName(issue.created_by, people)}
            </span>
            <span>{detail.pinPage(issue.page_index + 1)}</span>
          </div>
        </section>
      )}

      <section className="iss-section">
        <h3>{detail.statusSection}</h3>
        <IssueStatusChip status={issue.status} round={issue.recheck_round} />
        <div className="iss-row">
          {issueNextStatuses(status).map((to) => {
            const kind = issueTransitionKind(status, to);
            const labelKey = issueTransitionLabelKey(status, to);
            return (
              <ShellButton
                key={to}
                size="sm"
                variant={kind === "advance" ? "primary" : "secondary"}
                className={`iss-btn--${kind}`}
                disabled={busy || !rights.canMove(status, to)}
                onClick={() => void move(to)}
              >
                {labelKey ? text.transition[labelKey] : text.status[to]}
              </ShellButton>
            );
          })}
        </div>
      </section>

      <section className="iss-section">
        <h3>{detail.assigneeSection}</h3>
        {rights.editor ? (
          <ShellSelect
            label={detail.assigneeSection}
            value={issue.assignee ?? ""}
            onChange={(value) => void act(() => assignIssue(supabase, issue.id, value || null))}
            options={[{ value: "", label: text.unassigned }, ...assignable.map((m) => ({ value: m.id, label: m.name }))]}
          />
        ) : (
          <p>{issue.assignee ? personName(issue.assignee, people) : text.unassigned}</p>
        )}
      </section>

      <section className="iss-section">
        <div className="iss-row">
          <h3>{text.refine.stamp.section}</h3>
          <span className="dv-grow" />
          {rights.editor && props.onManageStamps && (
            <ShellButton size="sm" variant="ghost" icon="tag" onClick={props.onManageStamps}>
              {text.refine.stamp.manage}
            </ShellButton>
          )}
        </div>
        <div className="pj-chips" role="group" aria-label={text.refine.stamp.section}>
          {[null, ...props.stamps].map((stamp) => (
            <button
              key={stamp?.id ?? "none"}
              type="button"
              className="pj-chip"
              aria-pressed={(issue.stamp_id ?? null) === (stamp?.id ?? null)}
              title={stamp ? `${stamp.code} · ${stamp.label}` : undefined}
              disabled={!rights.field || busy}
              onClick={() => {
                if ((stamp?.id ?? null) !== issue.stamp_id) void act(() => updateIssue(supabase, issue.id, { stamp_id: stamp?.id ?? null }));
              }}
            >
              {stamp ? stamp.code : text.refine.stamp.none}
            </button>
          ))}
        </div>
      </section>

      <IssueImpactFields issue={issue} canEdit={rights.field} onSaved={props.onChanged} onError={onError} />

      {lists && (
        <>
          <IssueWatchers
            issueId={issue.id}
            watchers={lists.watchers}
            meId={props.meId}
            canManage={rights.field}
            members={members}
            people={people}
            onChanged={refreshAll}
            onError={onError}
          />
          <IssuePhotos projectId={issue.project_id} issueId={issue.id} photos={lists.photos} canUpload={rights.comment} onChanged={reload} onError={onError} />
          <CommentThread
            className="iss-section"
            texts={{
              heading: detail.commentsSection,
              empty: detail.noComments,
              placeholder: detail.commentPlaceholder,
              send: detail.commentSend,
              noRightsNote: detail.noComment,
              noRightsRemedy: detail.noCommentRemedy,
            }}
            comments={lists.comments}
            authorName={(id) => personName(id, people)}
            projectId={issue.project_id}
            members={members}
            meId={props.meId}
            meLabel={text.me}
            canComment={rights.comment}
            onSend={(body) => addIssueComment(supabase, issue.id, body)}
            onSent={reload}
            onError={onError}
          />
          <IssueActivityLog activity={lists.activity} people={people} />
        </>
      )}

      <ExternalShareSection
        className="iss-section"
        canManage={rights.editor}
        texts={text.share}
        colors={RECORD_LINK_COLORS}
        list={listLinks}
        create={(scope, ttlHours) => createIssueExternalToken(supabase, { targetId: issue.id, scope, ttlHours })}
        revoke={(id) => revokeExternalToken(supabase, id)}
      />

      {rights.editor && (
        <div className="iss-section">
          <ShellButton size="sm" variant="danger" icon="trash" disabled={busy} onClick={() => void remove()}>
            {detail.delete}
          </ShellButton>
        </div>
      )}
    </div>
  );
}
