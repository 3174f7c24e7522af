// A submittal's drawer: fields, ball-in-court, pinned drawing, reviewers and guest opinions,
// final disposition, status steps and resubmission, discussion, attachments, guest links,
// the change orders it rests in, and deletion.
import { useCallback, useEffect, useState, type CSSProperties } from "react";
import { supabase } from "../../core/backend/client";
import { useConfirm } from "../../core/feedback/confirm";
import { hasProjectPermission } from "../../core/identity/project-roles";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import type { OpenSheetOptions } from "../../projects/page/tab-context";
import type { ProjectView, SheetView } from "../../projects/service";
import { useDictionary } from "../../text/lang";
import { ChangeOrderPanel } from "../changeOrders/ChangeOrderPanel";
import { ExternalShareSection, RECORD_LINK_COLORS } from "../guest/ExternalShareSection";
import { createSubmittalExternalToken, listSubmittalExternalTokens, revokeExternalToken } from "../guest/links";
import { openSignedDownload, RecordAttachments } from "../records/RecordAttachments";
import { RecordDiscussion } from "../records/RecordDiscussion";
import { RecordDrawer } from "../records/RecordDrawer";
import { sheetLabel } from "../records/records";
import { useRecordAction } from "../records/useRecordAction";
import {
  dispositionColor,
  highestAttachmentVersion,
  normalizeSubmittalStatus,
  normalizeSubmittalType,
  SUBMITTAL_TYPES,
  submittalStatusColor,
  workflowErrorMessage,
} from "../status";
import * as service from "./service";
import { submittalActivityText, submittalSteps } from "./steps";
import { SubmittalReviews } from "./SubmittalReviews";
import type { Submittal, SubmittalActivity, SubmittalAttachment, SubmittalComment, SubmittalReview, SubmittalWatcher } from "./types";

export interface SubmittalDetailProps {
  item: Submittal;
  project: ProjectView;
  meId: string;
  onClose: () => void;
  onChanged: () => void | Promise<void>;
  onOpenSheet: (sheet: SheetView | null, options?: OpenSheetOptions) => void;
}

interface Children {
  reviews: SubmittalReview[];
  comments: SubmittalComment[];
  activity: SubmittalActivity[];
  watchers: SubmittalWatcher[];
  attachments: SubmittalAttachment[];
}

const colorVar = (color: string) => ({ "--status-color": color }) as CSSProperties;

export function SubmittalDetail({ item, project, meId, onClose, onChanged, onOpenSheet }: SubmittalDetailProps) {
  const dictionary = useDictionary();
  const text = dictionary.submittal;
  const detail = text.detail;
  const confirm = useConfirm();
  const role = project.myRole;
  const canManage = hasProjectPermission(role, "uploadSheets");
  const canCollaborate = hasProjectPermission(role, "comment");
  const canDelete = hasProjectPermission(role, "deleteProject");
  const isCreator = !!meId && item.created_by === meId;
  const canEditFields = canManage || isCreator || (!!meId && item.ball_in_court === meId);
  const status = normalizeSubmittalStatus(item.status);
  const { busy, error, setError, run } = useRecordAction((failure) =>
    workflowErrorMessage(failure, (s) => text.status[normalizeSubmittalStatus(s)], detail),
  );
  const [children, setChildren] = useState<Children>({ reviews: [], comments: [], activity: [], watchers: [], attachments: [] });
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState({
    title: item.title,
    type: normalizeSubmittalType(item.submittal_type),
    spec: item.spec_section ?? "",
    discipline: item.discipline ?? "",
    due: item.due_date ?? "",
  });

  const members = project.members.filter((m) => m.status === "active");
  const meLabel = dictionary.issues.me;
  const nameOf = useCallback(
    (id: string | null) => (id ? project.members.find((m) => m.id === id)?.name || id.slice(0, 8) : text.external),
    [project.members, text.external],
  );
  const reloadChildren = useCallback(async () => {
    try {
      const [reviews, comments, activity, watchers, attachments] = await Promise.all([
        service.listSubmittalReviews(supabase, item.id),
        service.submittalChildren.listComments(supabase, item.id),
        service.submittalChildren.listActivity(supabase, item.id),
        service.submittalChildren.listWatchers(supabase, item.id),
        service.listSubmittalAttachments(supabase, item.id),
      ]);
      setChildren({ reviews, comments, activity, watchers, attachments });
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
    }
  }, [item.id, setError]);
  useEffect(() => {
    void reloadChildren();
  }, [reloadChildren, item.updated_at]);
  const afterChange = async () => {
    await onChanged();
    await reloadChildren();
  };
  const listLinks = useCallback(() => listSubmittalExternalTokens(supabase, item.id), [item.id]);

  const typeLabel = (type: string) => text.type[normalizeSubmittalType(type)];
  const sheet = project.sheets.find((s) => s.id === item.sheet_id) ?? project.sheets.find((s) => s.id === item.chain_id) ?? null;
  const round = service.currentRoundReviews(children.reviews, item);
  const highest = highestAttachmentVersion(children.attachments);
  const attachmentsHeading =
    children.attachments.length > 0 && highest !== null
      ? `${detail.attachments} ${children.attachments.length} · ${text.rev(highest)}`
      : detail.attachments;

  const saveFields = () =>
    void run(async () => {
      await service.updateSubmittal(supabase, item.id, {
        title: draft.title.trim() || item.title,
        submittal_type: draft.type,
        spec_section: draft.spec.trim() || null,
        discipline: draft.discipline.trim() || null,
        due_date: draft.due || null,
      });
      setEditing(false);
      await onChanged();
    });
  const remove = async () => {
    if (!(await confirm({ title: detail.delete, message: detail.deleteConfirm, danger: true, confirmLabel: detail.delete }))) return;
    if (await run(() => service.deleteSubmittal(supabase, item.id))) {
      onClose();
      await onChanged();
    }
  };

  return (
    <RecordDrawer onClose={onClose} label={`#${item.number}`}>
      <div className="rec-drawer__head">
        <span className="rec-num" style={colorVar(submittalStatusColor(status))}>#{item.number}</span>
        <h2>{item.title}</h2>
        {item.revision > 0 && <span className="rec-chip">{text.rev(item.revision)}</span>}
        <span className="rec-chip" style={colorVar(submittalStatusColor(status))}>{text.status[status]}</span>
        {item.final_disposition && (
          <span className="rec-chip rec-chip--fill" style={colorVar(dispositionColor(item.final_disposition))}>
            {text.disposition[item.final_disposition]}
          </span>
        )}
        <ShellButton size="sm" variant="ghost" onClick={onClose}>{detail.close}</ShellButton>
      </div>
      {error && <p className="rec-error" role="alert">{error}</p>}
      {!canCollaborate && <p className="rec-note">{detail.readOnlyNote}</p>}

      <section className="rec-section">
        {editing ? (
          <div className="rec-form">
            <label>{text.create.titleLabel}<input value={draft.title} onChange={(e) => setDraft({ ...draft, title: e.target.value })} /></label>
            <label>{detail.type}
              <select value={draft.type} onChange={(e) => setDraft({ ...draft, type: normalizeSubmittalType(e.target.value) })}>
                {SUBMITTAL_TYPES.map((t) => <option key={t} value={t}>{text.type[t]}</option>)}
              </select>
            </label>
            <label>{detail.spec}<input value={draft.spec} onChange={(e) => setDraft({ ...draft, spec: e.target.value })} /></label>
            <label>{detail.discipline}<input value={draft.discipline} onChange={(e) => setDraft({ ...draft, discipline: e.target.value })} /></label>
            <label>{detail.due}<input type="date" value={draft.due} onChange={(e) => setDraft({ ...draft, due: e.target.value })} /></label>
            <div className="rec-row">
              <ShellButton size="sm" variant="primary" disabled={busy} onClick={saveFields}>{detail.editSave}</ShellButton>
              <ShellButton size="sm" onClick={() => setEditing(false)}>{detail.editCancel}</ShellButton>
            </div>
          </div>
        ) : (
          <>
            <p className="rec-muted">
              {detail.type}: {typeLabel(item.submittal_type)} · {detail.spec}: {item.spec_section || text.none} · {detail.discipline}:{" "}
              {item.discipline || text.none} · {detail.due}: {item.due_date || text.none}
            </p>
            {canEditFields && <ShellButton size="sm" variant="ghost" onClick={() => setEditing(true)}>{detail.edit}</ShellButton>}
          </>
        )}
      </section>

      <section className="rec-section">
        <h3>{detail.ballInCourt}</h3>
        {canManage ? (
          <select aria-label={detail.ballInCourt} value={item.ball_in_court ?? ""} disabled={busy}
            onChange={(e) => void run(async () => {
              await service.setSubmittalBall(supabase, item.id, e.target.value || null);
              await afterChange();
            })}>
            <option value="">{text.unassigned}</option>
            {members.map((m) => <option key={m.id} value={m.id}>{m.name}</option>)}
          </select>
        ) : (
          <p className="rec-text">{item.ball_in_court ? nameOf(item.ball_in_court) : text.unassigned}</p>
        )}
      </section>

      <section className="rec-section">
        <h3>{detail.pinnedTo}</h3>
        {sheet && item.sheet_id ? (
          <div className="rec-row">
            <span>{sheetLabel(sheet)}</span>
            <ShellButton size="sm" onClick={() => onOpenSheet(sheet)}>{detail.openSheet}</ShellButton>
          </div>
        ) : (
          <p className="rec-muted">{detail.notPinned}</p>
        )}
      </section>

      <SubmittalReviews item={item} reviews={round} members={members} nameOf={nameOf} meId={meId} canManage={canManage}
        busy={busy} run={run} onChanged={afterChange} />

      {submittalSteps(status, canManage, canCollaborate || isCreator).length > 0 && (
        <section className="rec-section">
          <h3>{detail.transition}</h3>
          <div className="rec-row">
            {submittalSteps(status, canManage, canCollaborate || isCreator).map((step) => (
              <ShellButton key={step.to} size="sm" variant={step.resubmit ? "primary" : "secondary"} disabled={busy}
                onClick={() => void run(async () => {
                  await service.setSubmittalStatus(supabase, item.id, step.to, status);
                  await afterChange();
                }, true)}>
                {step.resubmit ? detail.resubmit : text.status[step.to]}
              </ShellButton>
            ))}
          </div>
        </section>
      )}

      <RecordDiscussion
        texts={{ ...detail, external: text.external }}
        comments={children.comments}
        activity={children.activity.map((entry) => ({ ...entry, text: submittalActivityText(entry, text, nameOf) }))}
        watchers={children.watchers}
        projectId={project.id}
        members={members}
        nameOf={nameOf}
        meId={meId}
        meLabel={meLabel}
        canComment={canCollaborate}
        canManage={canManage}
        actions={{
          comment: (body) => service.submittalChildren.addComment(supabase, item.id, body),
          addWatcher: (userId) => service.submittalChildren.addWatcher(supabase, item.id, userId),
          removeWatcher: (userId) => service.submittalChildren.removeWatcher(supabase, item.id, userId),
        }}
        onChanged={reloadChildren}
        onError={setError}
      />

      <RecordAttachments
        heading={attachmentsHeading}
        attachments={children.attachments}
        texts={{ ...detail, external: text.external }}
        marksGuests
        canUpload={canCollaborate}
        busy={busy}
        onUpload={(file) => void run(async () => {
          await service.uploadSubmittalAttachment(supabase, project.id, item.id, file);
          await reloadChildren();
        })}
        onDownload={(path) => void openSignedDownload(service.submittalAttachmentUrl(supabase, path))}
      />

      {canManage && (
        <ExternalShareSection
          canManage={canManage}
          texts={text.share}
          colors={RECORD_LINK_COLORS}
          list={listLinks}
          create={(scope, ttlHours) => createSubmittalExternalToken(supabase, { targetId: item.id, scope, ttlHours })}
          revoke={(id) => revokeExternalToken(supabase, id)}
        />
      )}

      <section className="rec-section">
        <ChangeOrderPanel project={project} preset={{ type: "submittal", id: item.id, label: `#${item.number}` }} />
      </section>

      {canDelete && (
        <section className="rec-section">
          <ShellButton size="sm" variant="danger" disabled={busy} onClick={() => void remove()}>{detail.delete}</ShellButton>
        </section>
      )}
    </RecordDrawer>
  );
}
