// A list of rows typed in the form: one input per field, an add button and a remove button
// per row. Number fields keep a number (0 for anything else). A read-only list offers neither.
import type { ReactNode } from "react";
import { ShellButton } from "../../core/ui/shell/ShellButton";

export interface RowField<R> {
  key: keyof R & string;
  label: string;
  kind?: "text" | "number";
  placeholder?: string;
  /** A field drawn by the caller (a choice list, say). */
  render?: (row: R, set: (value: R[keyof R]) => void) => ReactNode;
}

export interface RowsEditorProps<R> {
  legend: string;
  rows: readonly R[];
  fields: readonly RowField<R>[];
  blank: () => R;
  addLabel: string;
  removeLabel: string;
  onChange: (rows: R[]) => void;
  readOnly?: boolean;
}

export function RowsEditor<R extends object>({ legend, rows, fields, blank, addLabel, removeLabel, onChange, readOnly }: RowsEditorProps<R>) {
  const setCell = (index: number, key: keyof R, value: R[keyof R]) =>
    onChange(rows.map((row, i) => (i === index ? { ...row, [key]: value } : row)));
  return (
    <fieldset>
      <legend>{legend}</legend>
      <table className="nv-form__rows">
        <thead><tr>{fields.map((f) => <th key={f.key}>{f.label}</th>)}{!readOnly && <th />}</tr></thead>
        <tbody>
          {rows.map((row, index) => (
            <tr key={index}>
              {fields.map((f) => (
                <td key={f.key}>
                  {f.render ? (
                    f.render(row, (value) => setCell(index, f.key, value))
                  ) : (
                    <input
                      aria-label={f.label}
                      type={f.kind === "number" ? "number" : "text"}
                      placeholder={f.placeholder}
                      value={String(row[f.key] ?? "")}
                      onChange={(e) => {
                        const n = Number(e.target.value);
                        setCell(index, f.key, (f.kind === "number" ? (Number.isFinite(n) ? n : 0) : e.target.value) as R[keyof R]);
                      }}
                    />
                  )}
                </td>
              ))}
              {!readOnly && (
                <td>
                  <ShellButton variant="ghost" size="sm" icon="close" aria-label={removeLabel} onClick={() => onChange(rows.filter((_, i) => i !== index))} />
                </td>
              )}
            </tr>
          ))}
        </tbody>
      </table>
      {!readOnly && <ShellButton size="sm" icon="plus" onClick={() => onChange([...rows, blank()])}>{addLabel}</ShellButton>}
    </fieldset>
  );
}
