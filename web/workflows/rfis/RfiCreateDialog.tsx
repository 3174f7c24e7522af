// A new RFI from the tab: subject (required), question, discipline, due date, a drawing to
// pin it to (page 0 at 0, 0), priority and one attachment.
import { ShellFilePicker } from "../../core/ui/shell/ShellPickers";
import { useState } from "react";
import { supabase } from "../../core/backend/client";
import { useToast } from "../../core/feedback/toast";
import type { SheetView } from "../../projects/service";
import { useDictionary } from "../../text/lang";
import { RecordCreateDialog } from "../records/RecordCreateDialog";
import type { RecordPinDraft } from "../records/types";
import { PRIORITIES, type Priority } from "../status";
import { createRfi, uploadRfiAttachment } from "./service";
import type { Rfi } from "./types";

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
  const [subject, setSubject] = useState("");
  const [question, setQuestion] = useState("");
  const [discipline, setDiscipline] = useState("");
  const [due, setDue] = useState("");
  const [priority, setPriority] = useState<Priority>("normal");
  const [file, setFile] = useState<File | null>(null);

  const create = async (pin: RecordPinDraft) => {
    const rfi = await createRfi(supabase, {
      projectId,
      subject: subject.trim(),
      question: question.trim(),
      discipline: discipline.trim() || null,
      due: due || null,
      priority,
      ...pin,
    });
    if (file) {
      try {
        await uploadRfiAttachment(supabase, projectId, rfi.id, file);
      } catch {
        toast.info(form.attachFailed);
      }
    }
    return rfi;
  };

  return (
    <RecordCreateDialog
      texts={form}
      required={{ label: form.subject, placeholder: form.subjectPh, message: form.subjectRequired, value: subject, onChange: setSubject }}
      fields={
        <>
          <label>{form.question}<textarea rows={4} value={question} placeholder={form.questionPh} onChange={(e) => setQuestion(e.target.value)} /></label>
          <label>{form.discipline}<input value={discipline} placeholder={form.disciplinePh} onChange={(e) => setDiscipline(e.target.value)} /></label>
          <label>{form.due}<input type="date" value={due} onChange={(e) => setDue(e.target.value)} /></label>
        </>
      }
      after={
        <>
          <label>{form.priority}
            <select value={priority} onChange={(e) => setPriority(e.target.value as Priority)}>
              {PRIORITIES.map((p) => <option key={p} value={p}>{text.priority[p]}</option>)}
            </select>
          </label>
          <div className="rec-field">
            <span>{form.attach}</span>
            <ShellFilePicker aria-label={form.attach} fileName={file?.name ?? null} onFiles={([picked]) => setFile(picked ?? null)} />
          </div>
        </>
      }
      sheets={sheets}
      create={create}
      onClose={onClose}
      onCreated={onCreated}
    />
  );
}
