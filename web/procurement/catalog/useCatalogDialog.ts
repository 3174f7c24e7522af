// The create-or-edit dialog of a catalogue tab: its form, the check before sending, the save
// and what it answers.
import { useState } from "react";
import type { Translator } from "../../text/translator";
import type { FormCheck } from "./forms";
import { failureText } from "../failure";

export interface CatalogDialogSpec<Row extends { id: string }, Form, Fields> {
  t: Translator;
  empty: Form;
  formOf: (row: Row) => Form;
  check: (form: Form) => FormCheck<Fields>;
  create: (fields: Fields) => Promise<unknown>;
  update: (id: string, fields: Fields) => Promise<unknown>;
  /** After a save, with the dialog already closed. */
  saved: () => Promise<unknown>;
}

export function useCatalogDialog<Row extends { id: string }, Form, Fields>(spec: CatalogDialogSpec<Row, Form, Fields>) {
  const [dialog, setDialog] = useState<{ editing: Row | null; form: Form } | null>(null);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState("");

  const open = (editing: Row | null) => {
    setError("");
    setDialog({ editing, form: editing ? spec.formOf(editing) : spec.empty });
  };
  const setField = <K extends keyof Form>(key: K, value: Form[K]) =>
    setDialog((current) => current && { ...current, form: { ...current.form, [key]: value } });
  const save = async () => {
    if (!dialog) return;
    const check = spec.check(dialog.form);
    if (!check.ok) return setError(spec.t(check.errorKey));
    setSaving(true);
    setError("");
    try {
      if (dialog.editing) await spec.update(dialog.editing.id, check.fields);
      else await spec.create(check.fields);
      setDialog(null);
      await spec.saved();
    } catch (failure) {
      setError(failureText(failure, spec.t));
    } finally {
      setSaving(false);
    }
  };
  return { dialog, open, close: () => setDialog(null), setField, save, saving, error };
}
