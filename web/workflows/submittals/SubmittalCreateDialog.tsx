// A new submittal: title (required), type, spec section, discipline, review due date and a
// drawing to pin it to (page 0 at 0, 0).
import { useRef, useState } from "react";
import { supabase } from "../../core/backend/client";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellModal } from "../../core/ui/shell/ShellModal";
import type { SheetView } from "../../projects/service";
import { useDictionary } from "../../text/lang";
import { sheetLabel } from "../records/records";
import { errorText, SUBMITTAL_TYPES, type SubmittalType } from "../status";
import { createSubmittal } from "./service";
import type { Submittal } from "./types";
import "../records/records.css";

export function SubmittalCreateDialog({ projectId, sheets, onClose, onCreated }: {
  projectId: string;
  sheets: readonly SheetView[];
  onClose: () => void;
  onCreated: (item: Submittal) => void;
}) {
  const text = useDictionary().submittal;
  const form = text.create;
  const titleRef = useRef<HTMLInputElement>(null);
  const [title, setTitle] = useState("");
  const [type, setType] = useState<SubmittalType>("other");
  const [spec, setSpec] = useState("");
  const [discipline, setDiscipline] = useState("");
  const [due, setDue] = useState("");
  const [sheetId, setSheetId] = useState("");
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);

  const submit = async () => {
    if (!title.trim()) {
      setError(form.titleRequired);
      titleRef.current?.focus();
      return;
    }
    setBusy(true);
    setError("");
    try {
      onCreated(await createSubmittal(supabase, {
        projectId,
        title: title.trim(),
        type,
        specSection: spec.trim() || null,
        discipline: discipline.trim() || null,
        due: due || null,
        ...(sheetId ? { sheetId, page: 0, x: 0, y: 0 } : {}),
      }));
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <ShellModal open onClose={onClose} labelledBy="submittal-create-title">
      <form className="rec-form" onSubmit={(e) => { e.preventDefault(); void submit(); }}>
        <h2 id="submittal-create-title">{form.title}</h2>
        {error && <p className="rec-error" role="alert">{error}</p>}
        <label>{form.titleLabel}<input ref={titleRef} autoFocus value={title} onChange={(e) => setTitle(e.target.value)} /></label>
        <label>{form.type}
          <select value={type} onChange={(e) => setType(e.target.value as SubmittalType)}>
            {SUBMITTAL_TYPES.map((t) => <option key={t} value={t}>{text.type[t]}</option>)}
          </select>
        </label>
        <label>{form.spec}<input value={spec} placeholder={form.specPh} onChange={(e) => setSpec(e.target.value)} /></label>
        <label>{form.discipline}<input value={discipline} onChange={(e) => setDiscipline(e.target.value)} /></label>
        <label>{form.due}<input type="date" value={due} onChange={(e) => setDue(e.target.value)} /></label>
        <label>{form.pinSheet}
          <select value={sheetId} onChange={(e) => setSheetId(e.target.value)}>
            <option value="">{form.pinSheetNone}</option>
            {sheets.map((s) => <option key={s.id} value={s.id}>{sheetLabel(s)}</option>)}
          </select>
        </label>
        <p className="rec-muted">{form.hint}</p>
        <div className="rec-row">
          <ShellButton variant="primary" type="submit" disabled={busy}>{form.submit}</ShellButton>
          <ShellButton onClick={onClose}>{form.cancel}</ShellButton>
        </div>
      </form>
    </ShellModal>
  );
}
