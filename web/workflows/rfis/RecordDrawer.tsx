// The side drawer of an RFI or a submittal: closed by Escape or a click beside it.
import type { ReactNode } from "react";
import { createPortal } from "react-dom";
import { useEscape } from "../../core/ui/overlay/dismiss";
import "./records.css";

export function RecordDrawer({ onClose, label, children }: { onClose: () => void; label: string; children: ReactNode }) {
  useEscape(onClose, true);
  return createPortal(
    <div className="rec-scrim" onMouseDown={(event) => event.target === event.currentTarget && onClose()}>
      <aside className="rec-drawer" role="dialog" aria-modal="true" aria-label={label}>
        {children}
      </aside>
    </div>,
    document.body,
  );
}
