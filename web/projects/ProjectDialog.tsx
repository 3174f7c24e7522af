// One modal panel of the project screens: the kit's dialog with the error bar under its body.
import type { ReactNode } from "react";
import { ShellDialog } from "../core/ui/shell/ShellModal";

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
  return (
    <ShellDialog title={title} closeLabel={closeLabel} onClose={onClose} wide={wide} footer={footer}>
      {children}
      {error && (
        <p className="pj-form__error" role="alert">
          {error}
        </p>
      )}
    </ShellDialog>
  );
}
