// The dialog frame both forms share: the read-only reason bar, the error bar and the footer
// of save, submit (confirmed, saving first), delete (confirmed) and PDF. A read-only form
// offers only its PDF.
import { useId, useRef, useState, type ReactNode } from "react";
import { ApiError, apiErrorMessage } from "../../core/diag/api-error";
import { useConfirm } from "../../core/feedback/confirm";
import { useToast } from "../../core/feedback/toast";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellDialog } from "../../core/ui/shell/ShellModal";
import { useLang } from "../../text/lang";
import { translatorFor } from "../../text/translator";
import { errorText } from "../../workflows/status";

export interface FormDialogTexts {
  title: string;
  save: string;
  submit: string;
  delete: string;
  pdf: string;
  submitConfirmTitle: string;
  submitConfirm: string;
  submitConfirmYes: string;
  deleteConfirmTitle: string;
  deleteConfirm: string;
  deleteConfirmYes: string;
  /** The toasts after saving and submitting; none when absent. */
  saveOk?: string;
  submitOk?: string;
}

export interface FormDialogProps {
  texts: FormDialogTexts;
  /** Why the form cannot be changed, or null. */
  readOnlyBar: string | null;
  /** Whether the form is stored (delete and PDF need it). */
  stored: boolean;
  /**
   * Stores the form and gives its id; `createdId` is the row an earlier attempt of this dialog
   * created, which a retry updates instead of creating the form twice.
   */
  save: (createdId: string | null) => Promise<string>;
  submit: (id: string) => Promise<void>;
  remove: () => Promise<void>;
  pdf: () => Promise<void>;
  /** A save failure's text; the backend's message otherwise. */
  saveError?: (failure: unknown) => string | null;
  onDone: (changed: boolean) => void;
  children: ReactNode;
}

export function FormDialog(props: FormDialogProps) {
  const { texts } = props;
  const confirm = useConfirm();
  const toast = useToast();
  const t = translatorFor(useLang().lang);
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  const readOnly = props.readOnlyBar !== null;
  // A submit whose save created the row can still fail at the submit step.
  const created = useRef<string | null>(null);
  const store = async (): Promise<string> => {
    const id = await props.save(created.current);
    if (!props.stored) created.current = id;
    return id;
  };
  const close = () => props.onDone(created.current !== null);

  const run = async (work: () => Promise<void>, saving: boolean) => {
    setBusy(true);
    setError("");
    try {
      await work();
    } catch (failure) {
      setError(
        failure instanceof ApiError ? apiErrorMessage(failure, t) : ((saving && props.saveError?.(failure)) || errorText(failure)),
      );
    } finally {
      setBusy(false);
    }
  };

  const save = () =>
    run(async () => {
      await store();
      if (texts.saveOk) toast.success(texts.saveOk);
      props.onDone(true);
    }, true);
  const submit = async () => {
    if (!(await confirm({ title: texts.submitConfirmTitle, message: texts.submitConfirm, confirmLabel: texts.submitConfirmYes }))) return;
    await run(async () => {
      await props.submit(await store());
      if (texts.submitOk) toast.success(texts.submitOk);
      props.onDone(true);
    }, true);
  };
  const remove = async () => {
    if (!(await confirm({ title: texts.deleteConfirmTitle, message: texts.deleteConfirm, confirmLabel: texts.deleteConfirmYes, danger: true }))) return;
    await run(async () => {
      await props.remove();
      props.onDone(true);
    }, false);
  };

  const formId = useId();
  return (
    <ShellDialog
      wide
      className="nv-form-dialog"
      title={texts.title}
      onClose={close}
      footer={
        <>
          {props.stored && (
            <ShellButton disabled={busy} onClick={() => void run(props.pdf, false)}>{texts.pdf}</ShellButton>
          )}
          {!readOnly && props.stored && (
            <ShellButton variant="danger" disabled={busy} onClick={() => void remove()}>{texts.delete}</ShellButton>
          )}
          {!readOnly && (
            <>
              <ShellButton disabled={busy} onClick={() => void submit()}>{texts.submit}</ShellButton>
              <ShellButton variant="primary" type="submit" form={formId} disabled={busy}>{texts.save}</ShellButton>
            </>
          )}
        </>
      }
    >
      <form
        id={formId}
        className="nv-form"
        onSubmit={(e) => {
          e.preventDefault();
          if (!readOnly) void save();
        }}
      >
        {props.readOnlyBar && <p className="rec-note" role="status">{props.readOnlyBar}</p>}
        {error && <p className="rec-error" role="alert">{error}</p>}
        <fieldset className="nv-form__body" disabled={readOnly || busy}>{props.children}</fieldset>
      </form>
    </ShellDialog>
  );
}

/** The read-only bar: the reason, then " · " and who wrote it when known. */
export function readOnlyBarText(reason: string | null, by: string | null): string | null {
  if (reason === null) return null;
  return by ? `${reason} · ${by}` : reason;
}
