// An RFI's drawer: question, official answer, ball-in-court, pinned drawing, conversion into
// an issue, status steps, discussion, attachments, guest links and deletion.
import { useState, type KeyboardEvent } from "react";
import { supabase } from "../../core/backend/client";
import { useToast } from "../../core/feedback/toast";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import type { OpenSheetOptions } from "../../projects/page/tab-context";
import type { ProjectView, SheetView } from "../../projects/service";
import { useDictionary } from "../../text/lang";
import { RFI_LINK_COLORS } from "../guest/ExternalShareSection";
import { RecordChildSections } from "../records/RecordChildSections";
import { sheetOfRecord, useSheetIndex } from "../records/sheet-index";
import { BallInCourtSection, DeleteSection, FieldsSection, PinnedSheetSection, RecordDetailFrame, StatusStepsSection } from "../records/RecordDetailParts";
import { RecordShareSection } from "../records/RecordShareSection";
import { useRecordDetail } from "../records/useRecordDetail";
import {
  normalizePriority,
  normalizeRfiStatus,
  PRIORITIES,
  priorityColor,
  rfiAcceptsAnswer,
  rfiNextStatuses,
  rfiStatusColor,
} from "../status";
import { rfiActivityText } from "./activity";
import { canBridgeRfiToIssue } from "./filters";
import * as rfiService from "./service";
import type { Rfi } from "./types";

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

export function RfiDetail({ rfi, project, meId, issues, onClose, onChanged, onIssuesChanged, onOpenSheet }: RfiDetailProps) {
  const dictionary = useDictionary();
  const text = dictionary.rfi;
  const detail = text.detail;
  const toast = useToast();
  const status = normalizeRfiStatus(rfi.status);
  const record = useRecordDetail({
    record: rfi,
    project,
    meId,
    family: rfiService.rfiFamily,
    text,
    normalizeStatus: normalizeRfiStatus,
    onClose,
    onChanged,
  });
  const { canManage, canCollaborate, busy, run, children, nameOf } = record;

  const [answer, setAnswer] = useState("");
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState({ subject: rfi.subject, question: rfi.question, discipline: rfi.discipline ?? "", due: rfi.due_date ?? "", priority: normalizePriority(rfi.priority) });
  const [createdIssue, setCreatedIssue] = useState<{ id: string; number: number } | null>(null);

  const sheetIndex = useSheetIndex(project);
  const sheet = sheetOfRecord(rfi, sheetIndex);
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
  return (
    <RecordDetailFrame
      label={`RFI #${rfi.number}`}
      number={rfi.number}
      title={rfi.subject}
      statusColor={rfiStatusColor(status)}
      statusLabel={text.status[status]}
      closeText={detail.close}
      readOnlyNote={canCollaborate ? null : { reason: detail.readOnlyNote, remedy: detail.readOnlyRemedy }}
      error={record.error}
      onClose={onClose}
    >
      <FieldsSection
        heading={detail.question}
        editing={editing}
        canEdit={record.canEditFields}
        busy={busy}
        texts={detail}
        onEdit={setEditing}
        onSave={saveFields}
        form={
          <>
            <label>{detail.subject}<input value={draft.subject} onChange={(e) => setDraft({ ...draft, subject: e.target.value })} /></label>
            <label>{detail.question}<textarea rows={4} value={draft.question} onChange={(e) => setDraft({ ...draft, question: e.target.value })} /></label>
            <label>{detail.discipline}<input value={draft.discipline} onChange={(e) => setDraft({ ...draft, discipline: e.target.value })} /></label>
            <label>{detail.due}<input type="date" value={draft.due} onChange={(e) => setDraft({ ...draft, due: e.target.value })} /></label>
            <label>{detail.priority}
              <select value={draft.priority} onChange={(e) => setDraft({ ...draft, priority: normalizePriority(e.target.value) })}>
                {PRIORITIES.map((p) => <option key={p} value={p}>{text.priority[p]}</option>)}
              </select>
            </label>
          </>
        }
        view={
          <>
            <p className="rec-text">{rfi.question || "—"}</p>
            <p className="rec-muted">
              {detail.discipline}: {rfi.discipline || text.none} · {detail.due}: {rfi.due_date || text.none} ·{" "}
              <span style={{ color: priorityColor(normalizePriority(rfi.priority)) }}>{text.priority[normalizePriority(rfi.priority)]}</span>
            </p>
          </>
        }
      />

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

      <BallInCourtSection record={record} text={text} holder={rfi.ball_in_court} />

      <PinnedSheetSection texts={detail} sheet={pinned ? sheet : null} onOpen={(pin) => onOpenSheet(pin, { focusRfiId: rfi.id })} />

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

      <StatusStepsSection
        record={record}
        heading={detail.transition}
        steps={canManage ? rfiNextStatuses(status).map((to) => ({ to, label: text.status[to] })) : []}
        expected={status}
      />

      <RecordChildSections
        record={record}
        texts={{ ...detail, external: text.external }}
        activityText={(entry) => rfiActivityText(entry, text, nameOf)}
        attachmentsHeading={`${detail.attachments} (${children.attachments.length})`}
        marksGuests={false}
      />

      <RecordShareSection record={record} texts={text.share} colors={RFI_LINK_COLORS} />

      <DeleteSection record={record} texts={detail} />
    </RecordDetailFrame>
  );
}
