// An RFI's drawer: question, official answer, ball-in-court, pinned drawing, conversion into
// an issue, status steps, discussion, attachments, guest links and deletion.
import { useCallback, useEffect, useState, type CSSProperties, type KeyboardEvent } from "react";
import { supabase } from "../../core/backend/client";
import { useConfirm } from "../../core/feedback/confirm";
import { useToast } from "../../core/feedback/toast";
import { hasProjectPermission } from "../../core/identity/project-roles";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import type { OpenSheetOptions } from "../../projects/page/tab-context";
import type { ProjectView, SheetView } from "../../projects/service";
import { useDictionary } from "../../text/lang";
import { ExternalShareSection, RFI_LINK_COLORS } from "../guest/ExternalShareSection";
import { createRfiExternalToken, listRfiExternalTokens, revokeExternalToken } from "../guest/links";
import {
  errorText,
  normalizePriority,
  normalizeRfiStatus,
  PRIORITIES,
  priorityColor,
  rfiAcceptsAnswer,
  rfiNextStatuses,
  rfiStatusColor,
  workflowErrorMessage,
} from "../status";
import { rfiActivityText } from "./activity";
import { canBridgeRfiToIssue } from "./filters";
import { RecordDiscussion } from "../records/RecordDiscussion";
import { RecordDrawer } from "../records/RecordDrawer";
import { openSignedDownload, RecordAttachments } from "../records/RecordAttachments";
import { sheetLabel } from "../records/records";
import { useRecordAction } from "../records/useRecordAction";
import * as rfiService from "./service";
import type { Rfi, RfiActivity, RfiAttachment, RfiComment, RfiWatcher } from "./types";

export interface RfiDetailProps {
  rfi: Rfi;
  project: ProjectView;
  meId: string;
  /** The project's issues, null until loaded. */
  issues: readonly { id: string; number: number; project_id: string; source_rfi_id: string | null }[] | null;
  onClose: () => void;
  onChanged: () => void | Promise<void>;
  onIssuesChanged: () => void | Promise<void>;
  onOpenSheet: (sheet: SheetView | null, options?: OpenSheetOptions) => void;
}

interface Children {
  comments: RfiComment[];
  activity: RfiActivity[];
  watchers: RfiWatcher[];
  attachments: RfiAttachment[];
}

const colorVar = (color: string) => ({ "--status-color": color }) as CSSProperties;

export function RfiDetail({ rfi, project, meId, issues, onClose, onChanged, onIssuesChanged, onOpenSheet }: RfiDetailProps) {
  const dictionary = useDictionary();
  const text = dictionary.rfi;
  const detail = text.detail;
  const confirm = useConfirm();
  const toast = useToast();
  const role = project.myRole;
  const canManage = hasProjectPermission(role, "uploadSheets");
  const canCollaborate = hasProjectPermission(role, "comment");
  const canDelete = hasProjectPermission(role, "deleteProject");
  const canEditFields = canManage || (!!meId && (rfi.created_by === meId || rfi.ball_in_court === meId));
  const status = normalizeRfiStatus(rfi.status);

  const [children, setChildren] = useState<Children>({ comments: [], activity: [], watchers: [], attachments: [] });
  const { busy, error, setError, run } = useRecordAction((failure) =>
    workflowErrorMessage(failure, (s) => text.status[normalizeRfiStatus(s)], detail),
  );
  const [answer, setAnswer] = useState("");
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState({ subject: rfi.subject, question: rfi.question, discipline: rfi.discipline ?? "", due: rfi.due_date ?? "", priority: normalizePriority(rfi.priority) });
  const [createdIssue, setCreatedIssue] = useState<{ id: string; number: number } | null>(null);

  const members = project.members.filter((m) => m.status === "active");
  const meLabel = dictionary.issues.me;
  const nameOf = useCallback(
    (id: string | null) => (id ? project.members.find((m) => m.id === id)?.name || id.slice(0, 8) : text.external),
    [project.members, text.external],
  );
  const reloadChildren = useCallback(async () => {
    try {
      const [comments, activity, watchers, attachments] = await Promise.all([
        rfiService.rfiChildren.listComments(supabase, rfi.id),
        rfiService.rfiChildren.listActivity(supabase, rfi.id),
        rfiService.rfiChildren.listWatchers(supabase, rfi.id),
        rfiService.listRfiAttachments(supabase, rfi.id),
      ]);
      setChildren({ comments, activity, watchers, attachments });
    } catch (failure) {
      setError(errorText(failure));
    }
  }, [rfi.id]);
  useEffect(() => {
    void reloadChildren();
  }, [reloadChildren, rfi.updated_at]);

  const listLinks = useCallback(() => listRfiExternalTokens(supabase, rfi.id), [rfi.id]);
  const sheet = project.sheets.find((s) => s.id === rfi.sheet_id) ?? project.sheets.find((s) => s.id === rfi.chain_id) ?? null;
  const linkedIssue = createdIssue ?? issues?.find((issue) => issue.source_rfi_id === rfi.id) ?? null;
  const pinned = !!rfi.sheet_id && !!rfi.chain_id;
  const bridgeActive = !createdIssue && canBridgeRfiToIssue({ rfi, canManage, issues });
  const gates = [
    [detail.bridgeGateAnswered, status === "answered"],
    [detail.bridgeGateManage, canManage],
    [detail.bridgeGatePinned, pinned],
  ] as const;

  const sendAnswer = () => {
    const body = answer.trim();
    if (!body || busy) return;
    void run(async () => {
      await rfiService.answerRfi(supabase, rfi.id, body);
      setAnswer("");
      await onChanged();
    }, true);
  };
  const onAnswerKey = (event: KeyboardEvent) => {
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      sendAnswer();
    }
  };
  const saveFields = () =>
    void run(async () => {
      await rfiService.updateRfi(supabase, rfi.id, {
        subject: draft.subject.trim() || rfi.subject,
        question: draft.question.trim(),
        discipline: draft.discipline.trim() || null,
        due_date: draft.due || null,
        priority: draft.priority,
      });
      setEditing(false);
      await onChanged();
    });
  const bridge = () =>
    void run(async () => {
      const issue = await rfiService.createIssueFromRfi(supabase, {
        rfi: rfi.id,
        title: rfi.subject,
        desc: rfi.answer?.trim() ? rfi.answer : rfi.question,
        priority: normalizePriority(rfi.priority),
      });
      setCreatedIssue(issue);
      toast.success(detail.bridgeCreated(issue.number));
      await onIssuesChanged();
    });
  const remove = async () => {
    if (!(await confirm({ title: detail.delete, message: detail.deleteConfirm, danger: true, confirmLabel: detail.delete }))) return;
    if (await run(() => rfiService.deleteRfi(supabase, rfi.id))) {
      onClose();
      await onChanged();
    }
  };
  return (
    <RecordDrawer onClose={onClose} label={`RFI #${rfi.number}`}>
      <div className="rec-drawer__head">
        <span className="rec-num" style={colorVar(rfiStatusColor(status))}>#{rfi.number}</span>
        <h2>{rfi.subject}</h2>
        <span className="rec-chip" style={colorVar(rfiStatusColor(status))}>{text.status[status]}</span>
        <ShellButton size="sm" variant="ghost" onClick={onClose}>{detail.close}</ShellButton>
      </div>
      {error && <p className="rec-error" role="alert">{error}</p>}
      {!canCollaborate && <p className="rec-note">{detail.readOnlyNote} {detail.readOnlyRemedy}</p>}

      <section className="rec-section">
        <h3>{detail.question}</h3>
        {editing ? (
          <div className="rec-form">
            <label>{detail.subject}<input value={draft.subject} onChange={(e) => setDraft({ ...draft, subject: e.target.value })} /></label>
            <label>{detail.question}<textarea rows={4} value={draft.question} onChange={(e) => setDraft({ ...draft, question: e.target.value })} /></label>
            <label>{detail.discipline}<input value={draft.discipline} onChange={(e) => setDraft({ ...draft, discipline: e.target.value })} /></label>
            <label>{detail.due}<input type="date" value={draft.due} onChange={(e) => setDraft({ ...draft, due: e.target.value })} /></label>
            <label>{detail.priority}
              <select value={draft.priority} onChange={(e) => setDraft({ ...draft, priority: normalizePriority(e.target.value) })}>
                {PRIORITIES.map((p) => <option key={p} value={p}>{text.priority[p]}</option>)}
              </select>
            </label>
            <div className="rec-row">
              <ShellButton size="sm" variant="primary" disabled={busy} onClick={saveFields}>{detail.editSave}</ShellButton>
              <ShellButton size="sm" onClick={() => setEditing(false)}>{detail.editCancel}</ShellButton>
            </div>
          </div>
        ) : (
          <>
            <p className="rec-text">{rfi.question || "—"}</p>
            <p className="rec-muted">
              {detail.discipline}: {rfi.discipline || text.none} · {detail.due}: {rfi.due_date || text.none} ·{" "}
              <span style={{ color: priorityColor(normalizePriority(rfi.priority)) }}>{text.priority[normalizePriority(rfi.priority)]}</span>
            </p>
            {canEditFields && <ShellButton size="sm" variant="ghost" onClick={() => setEditing(true)}>{detail.edit}</ShellButton>}
          </>
        )}
      </section>

      <section className="rec-section">
        <h3>{detail.answer}</h3>
        {rfi.answer ? (
          <>
            <p className="rec-text">{rfi.answer}</p>
            <p className="rec-muted">{detail.answeredBy(nameOf(rfi.answered_by), (rfi.answered_at ?? "").slice(0, 10))}</p>
          </>
        ) : (
          <p className="rec-muted">{detail.noAnswer}</p>
        )}
        {rfiAcceptsAnswer(status) && canCollaborate && (
          <div className="rec-row">
            <textarea rows={3} value={answer} placeholder={detail.answerPlaceholder} onChange={(e) => setAnswer(e.target.value)} onKeyDown={onAnswerKey} aria-label={detail.answer} />
            <ShellButton size="sm" variant="primary" disabled={busy || !answer.trim()} onClick={sendAnswer}>{detail.answerBtn}</ShellButton>
          </div>
        )}
      </section>

      <section className="rec-section">
        <h3>{detail.ballInCourt}</h3>
        {canManage ? (
          <select
            aria-label={detail.ballInCourt}
            value={rfi.ball_in_court ?? ""}
            disabled={busy}
            onChange={(e) => void run(async () => {
              await rfiService.setRfiBall(supabase, rfi.id, e.target.value || null);
              await onChanged();
            })}
          >
            <option value="">{text.unassigned}</option>
            {members.map((m) => <option key={m.id} value={m.id}>{m.name}</option>)}
          </select>
        ) : (
          <p className="rec-text">{rfi.ball_in_court ? nameOf(rfi.ball_in_court) : text.unassigned}</p>
        )}
      </section>

      <section className="rec-section">
        <h3>{detail.pinnedTo}</h3>
        {sheet && pinned ? (
          <div className="rec-row">
            <span>{sheetLabel(sheet)}</span>
            <ShellButton size="sm" onClick={() => onOpenSheet(sheet, { focusRfiId: rfi.id })}>{detail.openSheet}</ShellButton>
          </div>
        ) : (
          <p className="rec-muted">{detail.notPinned}</p>
        )}
      </section>

      <section className="rec-section">
        <h3>{detail.bridge}</h3>
        <p className="rec-muted">{detail.bridgeIntro}</p>
        {linkedIssue ? (
          <div className="rec-row">
            <span>{detail.bridgeLinked(linkedIssue.number)}</span>
            <ShellButton size="sm" onClick={() => onOpenSheet(sheet, { focusIssueId: linkedIssue.id })}>{detail.bridgeOpenIssue}</ShellButton>
          </div>
        ) : (
          <>
            <ul className="rec-list" aria-label={detail.bridgeReqs}>
              {gates.map(([label, met]) => (
                <li key={label} className="rec-gate" data-met={met || undefined}>{met ? "✓" : "○"} {label}</li>
              ))}
            </ul>
            {gates.every(([, met]) => met) && !bridgeActive ? (
              <p className="rec-muted">{detail.bridgeUnavailable}</p>
            ) : (
              <ShellButton size="sm" variant="primary" disabled={!bridgeActive || busy} onClick={bridge}>{detail.bridgeBtn}</ShellButton>
            )}
          </>
        )}
      </section>

      {canManage && rfiNextStatuses(status).length > 0 && (
        <section className="rec-section">
          <h3>{detail.transition}</h3>
          <div className="rec-row">
            {rfiNextStatuses(status).map((next) => (
              <ShellButton key={next} size="sm" disabled={busy} onClick={() => void run(async () => {
                await rfiService.setRfiStatus(supabase, rfi.id, next, status);
                await onChanged();
              }, true)}>
                {text.status[next]}
              </ShellButton>
            ))}
          </div>
        </section>
      )}

      <RecordDiscussion
        texts={{ ...detail, external: text.external }}
        comments={children.comments}
        activity={children.activity.map((entry) => ({ ...entry, text: rfiActivityText(entry, text, nameOf) }))}
        watchers={children.watchers}
        projectId={project.id}
        members={members}
        nameOf={nameOf}
        meId={meId}
        meLabel={meLabel}
        canComment={canCollaborate}
        canManage={canManage}
        actions={{
          comment: (body) => rfiService.rfiChildren.addComment(supabase, rfi.id, body),
          addWatcher: (userId) => rfiService.rfiChildren.addWatcher(supabase, rfi.id, userId),
          removeWatcher: (userId) => rfiService.rfiChildren.removeWatcher(supabase, rfi.id, userId),
        }}
        onChanged={reloadChildren}
        onError={setError}
      />

      <RecordAttachments
        heading={`${detail.attachments} (${children.attachments.length})`}
        attachments={children.attachments}
        texts={{ ...detail, external: text.external }}
        marksGuests={false}
        canUpload={canCollaborate}
        busy={busy}
        onUpload={(file) => void run(async () => {
          await rfiService.uploadRfiAttachment(supabase, project.id, rfi.id, file);
          await reloadChildren();
        })}
        onDownload={(path) => void openSignedDownload(rfiService.rfiAttachmentUrl(supabase, path))}
      />

      <ExternalShareSection
        canManage={canManage}
        texts={text.share}
        colors={RFI_LINK_COLORS}
        list={listLinks}
        create={(scope, ttlHours) => createRfiExternalToken(supabase, { targetId: rfi.id, scope, ttlHours })}
        revoke={(id) => revokeExternalToken(supabase, id)}
      />

      {canDelete && (
        <section className="rec-section">
          <ShellButton size="sm" variant="danger" disabled={busy} onClick={() => void remove()}>{detail.delete}</ShellButton>
        </section>
      )}
    </RecordDrawer>
  );
}
