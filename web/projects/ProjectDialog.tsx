// One modal panel of the project screens: a title with its close button, the body and the
// error bar under it. Escape or a click outside closes.
import { useId, type ReactNode } from "react";
import { Panel } from "../core/ui/shell/Panel";
import { ShellModal } from "../core/ui/shell/ShellModal";

export interface ProjectDialogProps {
  title: string;
  closeLabel: string;
  onClose: () => void;
  wide?: boolean;
  error?: string;
  footer?: ReactNode;
  children?: ReactNode;
}

export function ProjectDialog({ title, closeLabel, onClose, wide, error, footer, children }: ProjectDialogProps) {
  const titleId = useId();
  return (
    <ShellModal open onClose={onClose} wide={wide} labelledBy={titleId}>
      <Panel title={title} titleId={titleId} onClose={onClose} closeLabel={closeLabel} footer={footer}>
        {children}
        {error && (
          <p className="pj-form__error" role="alert">
            {error}
          </p>
        )}
      </Panel>
    </ShellModal>
  );
}
