// A new submittal: title (required), type, spec section, discipline, review due date and a
// drawing to pin it to (page 0 at 0, 0).
import { useState } from "react";
import { supabase } from "../../core/backend/client";
import type { SheetView } from "../../projects/service";
import { useDictionary } from "../../text/lang";
import { RecordCreateDialog } from "../records/RecordCreateDialog";
import { SUBMITTAL_TYPES, type SubmittalType } from "../status";
import { createSubmittal } from "./service";
import type { Submittal } from "./types";

export function SubmittalCreateDialog({ projectId, sheets, onClose, onCreated }: {
  projectId: string;
  sheets: readonly SheetView[];
  onClose: () => void;
  onCreated: (item: Submittal) => void;
}) {
  const text = useDictionary().submittal;
  const form = text.create;
  const [title, setTitle] = useState("");
  const [type, setType] = useState<SubmittalType>("other");
  const [spec, setSpec] = useState("");
  const [discipline, setDiscipline] = useState("");
  const [due, setDue] = useState("");

  return (
    <RecordCreateDialog
      texts={form}
      required={{ label: form.subject, message: form.subjectRequired, value: title, onChange: setTitle }}
      fields={
        <>
          <label>{form.type}
            <select value={type} onChange={(e) => setType(e.target.value as SubmittalType)}>
              {SUBMITTAL_TYPES.map((t) => <option key={t} value={t}>{text.type[t]}</option>)}
            </select>
          </label>
          <label>{form.spec}<input value={spec} placeholder={form.specPh} onChange={(e) => setSpec(e.target.value)} /></label>
          <label>{form.discipline}<input value={discipline} placeholder={form.disciplinePh} onChange={(e) => setDiscipline(e.target.value)} /></label>
          <label>{form.due}<input type="date" value={due} onChange={(e) => setDue(e.target.value)} /></label>
        </>
      }
      after={<p className="rec-muted">{form.afterCreateHint}</p>}
      sheets={sheets}
      create={(pin) =>
        createSubmittal(supabase, {
          projectId,
          title: title.trim(),
          type,
          specSection: spec.trim() || null,
          discipline: discipline.trim() || null,
          due: due || null,
          ...pin,
        })
      }
      onClose={onClose}
      onCreated={onCreated}
    />
  );
}
