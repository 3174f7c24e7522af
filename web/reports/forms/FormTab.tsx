// The list both form tabs share: heading with the new button (or why there is none), the
// rows newest first, the error bar, and the dialog of the chosen or new form.
import { useCallback, useEffect, useState, type ReactNode } from "react";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { errorText } from "../../workflows/status";
import "../../workflows/records/records.css";
import "./forms.css";

export interface FormTabTexts {
  title: string;
  sub: string;
  newBtn: string;
  noWrite: string;
  empty: string;
  emptyBody: string;
  count: (n: number) => string;
}

export interface FormTabProps<T extends { id: string }> {
  texts: FormTabTexts;
  canWrite: boolean;
  load: () => Promise<T[]>;
  columns: readonly string[];
  cells: (form: T) => ReactNode;
  /** The dialog of a form (null: a new one); `done` closes it and reloads the list when `changed`. */
  dialog: (form: T | null, done: (changed: boolean) => void) => ReactNode;
}

export function FormTab<T extends { id: string }>({ texts, canWrite, load, columns, cells, dialog }: FormTabProps<T>) {
  const [rows, setRows] = useState<T[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState("");
  const [open, setOpen] = useState<{ form: T | null } | null>(null);

  const reload = useCallback(async () => {
    setLoading(true);
    setError("");
    try {
      setRows(await load());
    } catch (failure) {
      setRows([]);
      setError(errorText(failure));
    } finally {
      setLoading(false);
    }
  }, [load]);
  useEffect(() => void reload(), [reload]);

  return (
    <section className="rec-tab nv-forms">
      <div className="rec-head">
        <div>
          <h2>{texts.title}</h2>
          <p className="rec-muted">{texts.sub}</p>
        </div>
        <div className="rec-actions">
          {canWrite ? (
            <ShellButton variant="primary" onClick={() => setOpen({ form: null })}>{texts.newBtn}</ShellButton>
          ) : (
            <p className="rec-note">{texts.noWrite}</p>
          )}
        </div>
      </div>
      {error && <p className="rec-error" role="alert">{error}</p>}
      {!loading && rows.length === 0 && !error ? (
        <div className="nv-forms__empty">
          <strong>{texts.empty}</strong>
          <p className="rec-muted">{texts.emptyBody}</p>
        </div>
      ) : (
        <>
          <p className="rec-muted">{texts.count(rows.length)}</p>
          <table className="rec-table">
            <thead><tr>{columns.map((c) => <th key={c}>{c}</th>)}</tr></thead>
            <tbody>
              {rows.map((form) => (
                <tr
                  key={form.id}
                  tabIndex={0}
                  onClick={() => setOpen({ form })}
                  onKeyDown={(e) => {
                    if (e.key === "Enter" || e.key === " ") {
                      e.preventDefault();
                      setOpen({ form });
                    }
                  }}
                >
                  {cells(form)}
                </tr>
              ))}
            </tbody>
          </table>
        </>
      )}
      {open &&
        dialog(open.form, (changed) => {
          setOpen(null);
          if (changed) void reload();
        })}
    </section>
  );
}
