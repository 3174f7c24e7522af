// One modal form: a title, fields, and cancel and submit buttons; Enter in a field submits.
import { useId, type FormEvent, type ReactNode } from "react";
import { Panel } from "../core/ui/shell/Panel";
import { ShellButton } from "../core/ui/shell/ShellButton";
import { ShellModal } from "../core/ui/shell/ShellModal";

export interface FormDialogProps {
  open: boolean;
  title: ReactNode;
  submitLabel: string;
  cancelLabel: string;
  onClose: () => void;
  onSubmit: () => void;
  canSubmit?: boolean;
  busy?: boolean;
  danger?: boolean;
  wide?: boolean;
  error?: string;
  children?: ReactNode;
}

export function FormDialog(props: FormDialogProps) {
  const { open, title, submitLabel, cancelLabel, onClose, onSubmit, canSubmit = true, busy, danger, wide, error, children } = props;
  const titleId = useId();
  const formId = useId();
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (canSubmit && !busy) onSubmit();
  };
  return (
    <ShellModal open={open} onClose={onClose} wide={wide} labelledBy={titleId}>
      <Panel
        title={title}
        titleId={titleId}
        onClose={onClose}
        closeLabel={cancelLabel}
        footer={
          <>
            <ShellButton variant="ghost" onClick={onClose}>
              {cancelLabel}
            </ShellButton>
            <ShellButton variant={danger ? "danger" : "primary"} type="submit" form={formId} disabled={!canSubmit} busy={busy}>
              {submitLabel}
            </ShellButton>
          </>
        }
      >
        <form id={formId} className="pj-form" onSubmit={submit}>
          {children}
          {error && (
            <p className="pj-form__error" role="alert">
              {error}
            </p>
          )}
        </form>
      </Panel>
    </ShellModal>
  );
}
