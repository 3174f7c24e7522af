// The drawer frame and the sections every record drawer has: the head with number, title and
// status, the error bar and read-only note, field editing, ball-in-court, the pinned drawing,
// the status buttons and deletion.
import type { ReactNode } from "react";
import { ShellButton, type ShellButtonVariant } from "../../core/ui/shell/ShellButton";
import type { SheetView } from "../../projects/service";
import { sheetLabel } from "./records";
import { RecordDrawer } from "./RecordDrawer";
import { Chip, RecordNumber } from "./RecordTabParts";
import { AccessNotice } from "../../core/ui/shell/AccessNotice";

export function RecordDetailFrame(props: {
  label: string;
  number: number;
  title: string;
  statusColor: string;
  statusLabel: string;
  /** Chips before and after the status chip. */
  before?: ReactNode;
  after?: ReactNode;
  closeText: string;
  /** Shown when the viewer may not change the record. */
  readOnlyNote: { reason: string; remedy?: string } | null;
  error: string;
  onClose: () => void;
  children: ReactNode;
}) {
  return (
    <RecordDrawer onClose={props.onClose} label={props.label}>
      <div className="rec-drawer__head">
        <RecordNumber number={props.number} color={props.statusColor} />
        <h2>{props.title}</h2>
        {props.before}
        <Chip color={props.statusColor}>{props.statusLabel}</Chip>
        {props.after}
        <ShellButton size="sm" variant="ghost" onClick={props.onClose}>{props.closeText}</ShellButton>
      </div>
      {props.error && <p className="rec-error" role="alert">{props.error}</p>}
      {props.readOnlyNote && <AccessNotice variant="bar" className="rec-note" reason={props.readOnlyNote.reason} remedy={props.readOnlyNote.remedy} />}
      {props.children}
    </RecordDrawer>
  );
}

/** The record's fields: read with an edit button for those who may, or the form with save and cancel. */
export function FieldsSection(props: {
  heading?: string;
  editing: boolean;
  canEdit: boolean;
  busy: boolean;
  texts: { edit: string; editSave: string; editCancel: string };
  form: ReactNode;
  view: ReactNode;
  onEdit: (editing: boolean) => void;
  onSave: () => void;
}) {
  const { texts } = props;
  return (
    <section className="rec-section">
      {props.heading && <h3>{props.heading}</h3>}
      {props.editing ? (
        <div className="rec-form">
          {props.form}
          <div className="rec-row">
            <ShellButton size="sm" variant="primary" disabled={props.busy} onClick={props.onSave}>{texts.editSave}</ShellButton>
            <ShellButton size="sm" onClick={() => props.onEdit(false)}>{texts.editCancel}</ShellButton>
          </div>
        </div>
      ) : (
        <>
          {props.view}
          {props.canEdit && <ShellButton size="sm" variant="ghost" onClick={() => props.onEdit(true)}>{texts.edit}</ShellButton>}
        </>
      )}
    </section>
  );
}

/** Managers choose an active member or nobody; others read the holder's name. */
export function BallInCourtSection(props: {
  record: {
    canManage: boolean;
    busy: boolean;
    members: readonly { id: string; name: string }[];
    nameOf: (id: string) => string;
    changeBall: (holder: string | null) => void;
  };
  text: { unassigned: string; detail: { ballInCourt: string } };
  holder: string | null;
}) {
  const { record, holder } = props;
  const heading = props.text.detail.ballInCourt;
  const { unassigned } = props.text;
  return (
    <section className="rec-section">
      <h3>{heading}</h3>
      {record.canManage ? (
        <select aria-label={heading} value={holder ?? ""} disabled={record.busy} onChange={(e) => record.changeBall(e.target.value || null)}>
          <option value="">{unassigned}</option>
          {record.members.map((m) => <option key={m.id} value={m.id}>{m.name}</option>)}
        </select>
      ) : (
        <p className="rec-text">{holder ? record.nameOf(holder) : unassigned}</p>
      )}
    </section>
  );
}

export function PinnedSheetSection(props: {
  texts: { pinnedTo: string; notPinned: string; openSheet: string };
  /** The drawing, when the record is pinned on one. */
  sheet: SheetView | null;
  onOpen: (sheet: SheetView) => void;
}) {
  const { texts, sheet } = props;
  return (
    <section className="rec-section">
      <h3>{texts.pinnedTo}</h3>
      {sheet ? (
        <div className="rec-row">
          <span>{sheetLabel(sheet)}</span>
          <ShellButton size="sm" onClick={() => props.onOpen(sheet)}>{texts.openSheet}</ShellButton>
        </div>
      ) : (
        <p className="rec-muted">{texts.notPinned}</p>
      )}
    </section>
  );
}

export interface StatusStep {
  readonly to: string;
  readonly label: string;
  readonly variant?: ShellButtonVariant;
}

/** One button per step, each sent with the status on screen as expected; nothing without a step. */
export function StatusStepsSection(props: {
  record: { busy: boolean; changeStatus: (to: string, expected: string) => void };
  heading: string;
  steps: readonly StatusStep[];
  expected: string;
}) {
  const { record } = props;
  if (props.steps.length === 0) return null;
  return (
    <section className="rec-section">
      <h3>{props.heading}</h3>
      <div className="rec-row">
        {props.steps.map((step) => (
          <ShellButton key={step.to} size="sm" variant={step.variant} disabled={record.busy} onClick={() => record.changeStatus(step.to, props.expected)}>
            {step.label}
          </ShellButton>
        ))}
      </div>
    </section>
  );
}

/** For the owner: deletion after the danger confirmation. */
export function DeleteSection(props: {
  record: { canDelete: boolean; busy: boolean; remove: (texts: { delete: string; deleteConfirm: string }) => Promise<void> };
  texts: { delete: string; deleteConfirm: string };
}) {
  const { record, texts } = props;
  if (!record.canDelete) return null;
  return (
    <section className="rec-section">
      <ShellButton size="sm" variant="danger" disabled={record.busy} onClick={() => void record.remove(texts)}>{texts.delete}</ShellButton>
    </section>
  );
}
