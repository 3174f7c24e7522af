import { useEffect, useId, useRef, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { joinClasses } from "../join-classes";
import { Panel } from "./Panel";
import "./shell-kit.css";

export interface ShellModalProps {
  open: boolean;
  onClose: () => void;
  wide?: boolean;
  labelledBy?: string;
  /** Extra classes of the dialog box, for a size of its own. */
  className?: string;
  children: ReactNode;
}

// Open dialogs, innermost last: Escape closes only the innermost, so a dialog opened from
// another does not take its opener (and what was typed there) with it.
const openStack: object[] = [];

export function ShellModal({ open, onClose, wide, labelledBy, className, children }: ShellModalProps) {
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    if (!open) return;
    const self = {};
    openStack.push(self);
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape" && openStack[openStack.length - 1] === self) {
        event.stopPropagation();
        close.current();
      }
    };
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("keydown", onKey);
      openStack.splice(openStack.indexOf(self), 1);
    };
  }, [open]);

  if (!open) return null;
  return createPortal(
    <div
      className="dv-scrim"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        className={joinClasses("dv-modal", wide && "dv-modal--wide", className)}
        role="dialog"
        aria-modal="true"
        aria-labelledby={labelledBy}
      >
        {children}
      </div>
    </div>,
    document.body,
  );
}

export interface ShellDialogProps {
  onClose: () => void;
  title: ReactNode;
  /** Beside the title, before the close button. */
  right?: ReactNode;
  footer?: ReactNode;
  closeLabel?: string;
  wide?: boolean;
  className?: string;
  children?: ReactNode;
}

/** The modal with its panel: a titled head with a close button, a body that scrolls, a footer that stays. */
export function ShellDialog({ onClose, title, right, footer, closeLabel, wide, className, children }: ShellDialogProps) {
  const titleId = useId();
  return (
    <ShellModal open onClose={onClose} wide={wide} labelledBy={titleId} className={className}>
      <Panel title={title} titleId={titleId} right={right} onClose={onClose} closeLabel={closeLabel} footer={footer}>
        {children}
      </Panel>
    </ShellModal>
  );
}
