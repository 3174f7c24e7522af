// The drawing editor's RFI panel: the RFIs pinned on the open drawing, pin placement for a new
// one and its form. The editor hosts it and owns the pin placement and the focus of pins.
import { useState, type KeyboardEvent } from "react";
import { supabase } from "../../core/backend/client";
import { hasProjectPermission } from "../../core/identity/project-roles";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { useDictionary } from "../../text/lang";
import { Chip, statusColorVar } from "../records/RecordTabParts";
import { errorText, normalizeRfiStatus, rfiStatusColor } from "../status";
import { rfiPinColor, rfiPinLabel, rfisPinnedOnSheet } from "./pins";
import { createRfi } from "./service";
import type { Rfi } from "./types";
import "../records/records.css";

export interface EditorRfiPanelProps {
  projectId: string;
  sheetId: string;
  chainId?: string | null;
  role: string | null;
  rfis: readonly Rfi[];
  /** Pin placement armed for an RFI. */
  placing: boolean;
  /** False on a version opened read-only: no new pin lands on a superseded version. */
  canPin: boolean;
  onTogglePlacing: () => void;
  /** The pin placed on the drawing, in page units, waiting for its RFI. */
  pendingPin: { page: number; x: number; y: number } | null;
  onFocusRfi: (id: string) => void;
  /** After creation: the editor drops the pin, ends placement, reloads and shows the status. */
  onCreated: (rfi: Rfi) => void;
  onClose: () => void;
}


export function EditorRfiPanel(props: EditorRfiPanelProps) {
  const text = useDictionary().rfi;
  const panel = text.editor;
  const form = text.create;
  const canCreate = hasProjectPermission(props.role, "comment") && props.canPin;
  const [subject, setSubject] = useState("");
  const [question, setQuestion] = useState("");
  const [discipline, setDiscipline] = useState("");
  const [due, setDue] = useState("");
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  const pinned = rfisPinnedOnSheet(props.rfis, props.chainId, props.sheetId);

  const submit = async () => {
    const pin = props.pendingPin;
    if (!pin || busy) return;
    if (!subject.trim()) return setError(form.subjectRequired);
    setBusy(true);
    setError("");
    try {
      const rfi = await createRfi(supabase, {
        projectId: props.projectId,
        sheetId: props.sheetId,
        page: pin.page,
        x: pin.x,
        y: pin.y,
        subject: subject.trim(),
        question: question.trim(),
        ...(discipline.trim() ? { discipline: discipline.trim() } : {}),
        ...(due ? { due } : {}),
      });
      setSubject("");
      setQuestion("");
      setDiscipline("");
      setDue("");
      props.onCreated(rfi);
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      void submit();
    }
  };

  return (
    <section className="rec-tab" aria-label={panel.panelTitle}>
      <div className="rec-head">
        <h2>{panel.panelTitle}</h2>
        <ShellButton size="sm" variant="ghost" onClick={props.onClose}>{panel.close}</ShellButton>
      </div>
      {canCreate && (
        <ShellButton size="sm" variant={props.placing ? "primary" : "secondary"} icon="pin" aria-pressed={props.placing} onClick={props.onTogglePlacing}>
          {props.placing ? panel.addPinActive : panel.addPin}
        </ShellButton>
      )}
      {props.pendingPin && canCreate && (
        <form className="rec-form" onSubmit={(e) => { e.preventDefault(); void submit(); }} onKeyDown={onKeyDown}>
          <h3>{panel.formTitle}</h3>
          {error && <p className="rec-error" role="alert">{error}</p>}
          <label>{form.subject}<input autoFocus value={subject} placeholder={form.subjectPh} onChange={(e) => setSubject(e.target.value)} /></label>
          <label>{form.question}<textarea rows={3} value={question} placeholder={form.questionPh} onChange={(e) => setQuestion(e.target.value)} /></label>
          <label>{form.discipline}<input value={discipline} placeholder={form.disciplinePh} onChange={(e) => setDiscipline(e.target.value)} /></label>
          <label>{form.due}<input type="date" value={due} onChange={(e) => setDue(e.target.value)} /></label>
          <ShellButton variant="primary" type="submit" disabled={busy}>{form.submit}</ShellButton>
        </form>
      )}
      {pinned.length === 0 ? (
        <p className="rec-muted">{panel.empty}</p>
      ) : (
        <ul className="rec-list">
          {pinned.map((rfi) => {
            const status = normalizeRfiStatus(rfi.status);
            return (
              <li key={rfi.id}>
                <button type="button" className="rec-row rec-link" onClick={() => props.onFocusRfi(rfi.id)}>
                  <span className="rec-num" style={statusColorVar(rfiPinColor(status))}>{rfiPinLabel(rfi)}</span>
                  <span>{rfi.subject}</span>
                  <Chip color={rfiStatusColor(status)}>{text.status[status]}</Chip>
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
