// A submittal's drawer: fields, ball-in-court, pinned drawing, reviewers and guest opinions,
// final disposition, status steps and resubmission, discussion, attachments, guest links,
// the change orders it rests in, and deletion.
import { useState } from "react";
import { supabase } from "../../core/backend/client";
import type { OpenSheetOptions } from "../../projects/page/tab-context";
import type { ProjectView, SheetView } from "../../projects/service";
import { useDictionary } from "../../text/lang";
import { ChangeOrderPanel } from "../changeOrders/ChangeOrderPanel";
import { RECORD_LINK_COLORS } from "../guest/ExternalShareSection";
import { RecordChildSections } from "../records/RecordChildSections";
import { sheetOfRecord, useSheetIndex } from "../records/sheet-index";
import { BallInCourtSection, DeleteSection, FieldsSection, PinnedSheetSection, RecordDetailFrame, StatusStepsSection } from "../records/RecordDetailParts";
import { Chip } from "../records/RecordTabParts";
import { RecordShareSection } from "../records/RecordShareSection";
import { useRecordDetail } from "../records/useRecordDetail";
import {
  dispositionColor,
  highestAttachmentVersion,
  normalizeSubmittalStatus,
  normalizeSubmittalType,
  SUBMITTAL_TYPES,
  submittalStatusColor,
} from "../status";
import * as service from "./service";
import { submittalActivityText, submittalSteps } from "./steps";
import { SubmittalReviews } from "./SubmittalReviews";
import type { Submittal } from "./types";

export interface SubmittalDetailProps {
  item: Submittal;
  project: ProjectView;
  meId: string;
  onClose: () => void;
  onChanged: () => void | Promise<void>;
  onOpenSheet: (sheet: SheetView | null, options?: OpenSheetOptions) => void;
}

const listReviews = (itemId: string) => service.listSubmittalReviews(supabase, itemId);

export function SubmittalDetail({ item, project, meId, onClose, onChanged, onOpenSheet }: SubmittalDetailProps) {
  const dictionary = useDictionary();
  const text = dictionary.submittal;
  const detail = text.detail;
  const status = normalizeSubmittalStatus(item.status);
  const record = useRecordDetail({
    record: item,
    project,
    meId,
    family: service.submittalFamily,
    loadOwn: listReviews,
    text,
    normalizeStatus: normalizeSubmittalStatus,
    onClose,
    onChanged,
  });
  const { canManage, canCollaborate, busy, run, children, nameOf } = record;
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState({
    title: item.title,
    type: normalizeSubmittalType(item.submittal_type),
    spec: item.spec_section ?? "",
    discipline: item.discipline ?? "",
    due: item.due_date ?? "",
  });


  const typeLabel = (type: string) => text.type[normalizeSubmittalType(type)];
  const sheetIndex = useSheetIndex(project);
  const sheet = sheetOfRecord(item, sheetIndex);
  const round = service.currentRoundReviews(record.own ?? [], item);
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

  return (
    <RecordDetailFrame
      label={`#${item.number}`}
      number={item.number}
      title={item.title}
      statusColor={submittalStatusColor(status)}
      statusLabel={text.status[status]}
      before={item.revision > 0 && <Chip>{text.rev(item.revision)}</Chip>}
      after={item.final_disposition && (
        <Chip fill color={dispositionColor(item.final_disposition)}>{text.disposition[item.final_disposition]}</Chip>
      )}
      closeText={detail.close}
      readOnlyNote={canCollaborate ? null : { reason: detail.readOnlyNote }}
      error={record.error}
      onClose={onClose}
    >
      <FieldsSection
        editing={editing}
        canEdit={record.canEditFields}
        busy={busy}
        texts={detail}
        onEdit={setEditing}
        onSave={saveFields}
        form={
          <>
            <label>{text.create.subject}<input value={draft.title} onChange={(e) => setDraft({ ...draft, title: e.target.value })} /></label>
            <label>{detail.type}
              <select value={draft.type} onChange={(e) => setDraft({ ...draft, type: normalizeSubmittalType(e.target.value) })}>
                {SUBMITTAL_TYPES.map((t) => <option key={t} value={t}>{text.type[t]}</option>)}
              </select>
            </label>
            <label>{detail.spec}<input value={draft.spec} onChange={(e) => setDraft({ ...draft, spec: e.target.value })} /></label>
            <label>{detail.discipline}<input value={draft.discipline} onChange={(e) => setDraft({ ...draft, discipline: e.target.value })} /></label>
            <label>{detail.due}<input type="date" value={draft.due} onChange={(e) => setDraft({ ...draft, due: e.target.value })} /></label>
          </>
        }
        view={
          <p className="rec-muted">
            {detail.type}: {typeLabel(item.submittal_type)} · {detail.spec}: {item.spec_section || text.none} · {detail.discipline}:{" "}
            {item.discipline || text.none} · {detail.due}: {item.due_date || text.none}
          </p>
        }
      />

      <BallInCourtSection record={record} text={text} holder={item.ball_in_court} />

      <PinnedSheetSection texts={detail} sheet={item.sheet_id ? sheet : null} onOpen={(pin) => onOpenSheet(pin)} />

      <SubmittalReviews item={item} reviews={round} members={record.members} nameOf={nameOf} meId={meId} canManage={canManage}
        busy={busy} run={run} onChanged={record.afterChange} />

      <StatusStepsSection
        record={record}
        heading={detail.transition}
        steps={submittalSteps(status, canManage, canCollaborate || record.isCreator).map((step) => ({
          to: step.to,
          label: step.resubmit ? detail.resubmit : text.status[step.to],
          variant: step.resubmit ? "primary" : "secondary",
        }))}
        expected={status}
      />

      <RecordChildSections
        record={record}
        texts={{ ...detail, external: text.external }}
        activityText={(entry) => submittalActivityText(entry, text, nameOf)}
        attachmentsHeading={attachmentsHeading}
        marksGuests
      />

      {canManage && <RecordShareSection record={record} texts={text.share} colors={RECORD_LINK_COLORS} />}

      <section className="rec-section">
        <ChangeOrderPanel project={project} preset={{ type: "submittal", id: item.id, label: `#${item.number}` }} />
      </section>

      <DeleteSection record={record} texts={detail} />
    </RecordDetailFrame>
  );
}
