// A new RFI from the tab: subject (required), question, discipline, due date, a drawing to
// pin it to (page 0 at 0, 0), priority and one attachment.
import { useRef, useState } from "react";
import { supabase } from "../../core/backend/client";
import { useToast } from "../../core/feedback/toast";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellModal } from "../../core/ui/shell/ShellModal";
import type { SheetView } from "../../projects/service";
import { useDictionary } from "../../text/lang";
import { errorText, PRIORITIES, type Priority } from "../status";
import { sheetLabel } from "../records/records";
import { createRfi, uploadRfiAttachment } from "./service";
import type { Rfi } from "./types";
import "../records/records.css";

export interface RfiCreateDialogProps {
  projectId: string;
  sheets: readonly SheetView[];
  onClose: () => void;
  onCreated: (rfi: Rfi) => void;
}

export function RfiCreateDialog({ projectId, sheets, onClose, onCreated }: RfiCreateDialogProps) {
  const text = useDictionary().rfi;
  const form = text.create;
  const toast = useToast();
  const subjectRef = useRef<HTMLInputElement>(null);
  const [subject, setSubject] = useState("");
  const [question, setQuestion] = useState("");
  const [discipline, setDiscipline] = useState("");
  const [due, setDue] = useState("");
  const [sheetId, setSheetId] = useState("");
  const [priority, setPriority] = useState<Priority>("normal");
  const [file, setFile] = useState<File | null>(null);
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);

  const submit = async () => {
    if (!subject.trim()) {
      setError(form.subjectRequired);
      subjectRef.current?.focus();
      return;
    }
    setBusy(true);
    setError("");
    try {
      const rfi = await createRfi(supabase, {
        projectId,
        subject: subject.trim(),
        question: question.trim(),
        discipline: discipline.trim() || null,
        due: due || null,
        priority,
        ...(sheetId ? { sheetId, page: 0, x: 0, y: 0 } : {}),
      });
      if (file) {
        try {
          await uploadRfiAttachment(supabase, projectId, rfi.id, file);
        } catch {
          toast.info(form.attachFailed);
        }
      }
      onCreated(rfi);
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <ShellModal open onClose={onClose} labelledBy="rfi-create-title">
      <form className="rec-form" onSubmit={(e) => { e.preventDefault(); void submit(); }}>
        <h2 id="rfi-create-title">{form.title}</h2>
        {error && <p className="rec-error" role="alert">{error}</p>}
        <label>{form.subject}<input ref={subjectRef} autoFocus value={subject} placeholder={form.subjectPh} onChange={(e) => setSubject(e.target.value)} /></label>
        <label>{form.question}<textarea rows={4} value={question} placeholder={form.questionPh} onChange={(e) => setQuestion(e.target.value)} /></label>
        <label>{form.discipline}<input value={discipline} placeholder={form.disciplinePh} onChange={(e) => setDiscipline(e.target.value)} /></label>
        <label>{form.due}<input type="date" value={due} onChange={(e) => setDue(e.target.value)} /></label>
        <label>{form.pinSheet}
          <select value={sheetId} onChange={(e) => setSheetId(e.target.value)}>
            <option value="">{form.pinSheetNone}</option>
            {sheets.map((s) => <option key={s.id} value={s.id}>{sheetLabel(s)}</option>)}
          </select>
        </label>
        <label>{form.priority}
          <select value={priority} onChange={(e) => setPriority(e.target.value as Priority)}>
            {PRIORITIES.map((p) => <option key={p} value={p}>{text.priority[p]}</option>)}
          </select>
        </label>
        <label>{form.attach}<input type="file" onChange={(e) => setFile(e.target.files?.[0] ?? null)} /></label>
        <div className="rec-row">
          <ShellButton variant="primary" type="submit" disabled={busy}>{form.submit}</ShellButton>
          <ShellButton onClick={onClose}>{form.cancel}</ShellButton>
        </div>
      </form>
    </ShellModal>
  );
}
