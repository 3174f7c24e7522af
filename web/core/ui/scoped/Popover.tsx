import { useCallback, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { joinClasses } from "../join-classes";
import { FOCUSABLE, useEscape, useOutsidePointerDown, useReplace } from "../overlay/dismiss";
import { placePopover, viewportSize, type Point } from "../overlay/placement";
import styles from "./Overlay.module.css";

export interface PopoverProps {
  open: boolean;
  anchor: Point;
  onClose: () => void;
  className?: string;
  children?: ReactNode;
}

export function Popover({ open, anchor, onClose, className, children }: PopoverProps) {
  const ref = useRef<HTMLDivElement>(null);
  const [placed, setPlaced] = useState<ReturnType<typeof placePopover> | null>(null);

  const place = useCallback(() => {
    const box = ref.current?.getBoundingClientRect();
    if (box) setPlaced(placePopover(anchor, { width: box.width, height: box.height }, viewportSize()));
  }, [anchor]);

  useLayoutEffect(() => {
    if (open) place();
  }, [open, place]);
  useLayoutEffect(() => {
    if (open) ref.current?.querySelector<HTMLElement>(FOCUSABLE)?.focus();
  }, [open]);
  useReplace(place, open);
  useEscape(onClose, open);
  useOutsidePointerDown(ref, onClose, open);

  if (!open) return null;
  return createPortal(
    <div
      ref={ref}
      className={joinClasses(styles.popover, className)}
      style={placed ? { left: placed.x, top: placed.y } : { left: -9999, top: -9999 }}
    >
      {placed && (
        <span
          className={joinClasses(styles.arrow, placed.above ? styles.arrowDown : styles.arrowUp)}
          style={{ left: placed.arrowX }}
          aria-hidden="true"
        />
      )}
      {children}
    </div>,
    document.body,
  );
}
