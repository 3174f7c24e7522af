// The create dialog of a record family: its required first field (focused; refused blank with
// the family's text and focus back), the family's fields, the drawing to pin on (page 0 at
// 0, 0), create and cancel. A failed create keeps the dialog open with the backend's message.
import { useId, useRef, useState, type ReactNode } from "react";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellDialog } from "../../core/ui/shell/ShellModal";
import type { SheetView } from "../../projects/service";
import { errorText } from "../status";
import { sheetLabel } from "./records";
import type { RecordPinDraft } from "./types";
import "./records.css";

export interface RecordCreateDialogProps<T> {
  texts: { title: string; pinSheet: string; pinSheetNone: string; submit: string; cancel: string };
  required: { label: string; placeholder?: string; message: string; value: string; onChange: (value: string) => void };
  /** The fields between the required one and the drawing. */
  fields: ReactNode;
  /** What follows the drawing. */
  after: ReactNode;
  sheets: readonly SheetView[];
  create: (pin: RecordPinDraft) => Promise<T>;
  onClose: () => void;
  onCreated: (row: T) => void;
}

export function RecordCreateDialog<T>(props: RecordCreateDialogProps<T>) {
  const { texts, required } = props;
  const requiredRef = useRef<HTMLInputElement>(null);
  const [sheetId, setSheetId] = useState("");
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);

  const submit = async () => {
    if (!required.value.trim()) {
      setError(required.message);
      requiredRef.current?.focus();
      return;
    }
    setBusy(true);
    setError("");
    try {
      props.onCreated(await props.create(sheetId ? { sheetId, page: 0, x: 0, y: 0 } : {}));
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  const formId = useId();
  return (
    <ShellDialog
      title={texts.title}
      onClose={props.onClose}
      footer={
        <>
          <ShellButton variant="ghost" onClick={props.onClose}>{texts.cancel}</ShellButton>
          <ShellButton variant="primary" type="submit" form={formId} disabled={busy}>{texts.submit}</ShellButton>
        </>
      }
    >
      <form id={formId} className="rec-form" onSubmit={(e) => { e.preventDefault(); void submit(); }}>
        {error && <p className="rec-error" role="alert">{error}</p>}
        <label>{required.label}<input ref={requiredRef} autoFocus value={required.value} placeholder={required.placeholder} onChange={(e) => required.onChange(e.target.value)} /></label>
        {props.fields}
        <label>{texts.pinSheet}
          <select value={sheetId} onChange={(e) => setSheetId(e.target.value)}>
            <option value="">{texts.pinSheetNone}</option>
            {props.sheets.map((s) => <option key={s.id} value={s.id}>{sheetLabel(s)}</option>)}
          </select>
        </label>
        {props.after}
      </form>
    </ShellDialog>
  );
}
