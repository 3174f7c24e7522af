// The side drawer of an RFI or a submittal: closed by Escape or a click beside it. Escape
// counts from within the drawer or with nothing focused, so a dialog opened over it (a
// confirmation, a form) closes first.
import { useEffect, useRef, type ReactNode } from "react";
import { createPortal } from "react-dom";
import "./records.css";

export function RecordDrawer({ onClose, label, children }: { onClose: () => void; label: string; children: ReactNode }) {
  const panel = useRef<HTMLElement>(null);
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    panel.current?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented) return;
      const target = event.target as Node;
      if (target !== document.body && !panel.current?.contains(target)) return;
      event.preventDefault();
      close.current();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, []);
  return createPortal(
    <div className="rec-scrim" onMouseDown={(event) => event.target === event.currentTarget && onClose()}>
      <aside ref={panel} tabIndex={-1} className="rec-drawer" role="dialog" aria-modal="true" aria-label={label}>
        {children}
      </aside>
    </div>,
    document.body,
  );
}
