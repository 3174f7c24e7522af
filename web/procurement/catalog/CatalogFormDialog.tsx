// The material and supplier dialogs: a list of text fields, and the select or number input
// a field may need instead.
import type { ReactNode } from "react";
import { FormDialog } from "../../projects/FormDialog";
import { Field } from "../../core/ui/shell/ShellForm";
import type { Translator } from "../../text/translator";

export interface FormFieldSpec<K extends string> {
  key: K;
  label: string;
  placeholder?: string;
  type?: "text" | "number" | "email";
  control?: ReactNode;
}

export interface CatalogFormDialogProps<K extends string> {
  open: boolean;
  title: string;
  t: Translator;
  fields: readonly FormFieldSpec<K>[];
  values: Record<K, string>;
  onChange: (key: K, value: string) => void;
  onClose: () => void;
  onSubmit: () => void;
  busy: boolean;
  error: string;
}

export function CatalogFormDialog<K extends string>(props: CatalogFormDialogProps<K>) {
  const { open, title, t, fields, values, onChange, onClose, onSubmit, busy, error } = props;
  return (
    <FormDialog open={open} title={title} submitLabel={t("cat_save")} cancelLabel={t("cat_cancel")} onClose={onClose} onSubmit={onSubmit} busy={busy} error={error}>
      {fields.map((field) => (
        <Field key={field.key} label={field.label} htmlFor={`cat-f-${field.key}`}>
          {field.control ?? (
            <input
              id={`cat-f-${field.key}`}
              className="cat-input"
              // A browser's number field reports "" for text that is no number, which would save
              // as an empty price without a word; the dialog's check sees the typed text instead.
              type={field.type === "email" ? "email" : "text"}
              inputMode={field.type === "number" ? "decimal" : undefined}
              placeholder={field.placeholder}
              value={values[field.key]}
              onChange={(event) => onChange(field.key, event.target.value)}
            />
          )}
        </Field>
      ))}
    </FormDialog>
  );
}
