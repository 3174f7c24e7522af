import { useEffect, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { joinClasses } from "../join-classes";
import "./shell-kit.css";

export interface ShellModalProps {
  open: boolean;
  onClose: () => void;
  wide?: boolean;
  labelledBy?: string;
  children: ReactNode;
}

export function ShellModal({ open, onClose, wide, labelledBy, children }: ShellModalProps) {
  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.stopPropagation();
        onClose();
      }
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [open, onClose]);

  if (!open) return null;
  return createPortal(
    <div
      className="dv-scrim"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        className={joinClasses("dv-modal", wide && "dv-modal--wide")}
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
