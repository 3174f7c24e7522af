import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { joinClasses } from "../join-classes";
import { useOutsidePointerDown, useReplace } from "../overlay/dismiss";
import { placeContextMenu, viewportSize, type Point } from "../overlay/placement";
import { nextActive } from "./menu-navigation";
import styles from "./Overlay.module.css";

export interface ContextMenuItem {
  label: string;
  icon?: ReactNode;
  shortcut?: string;
  danger?: boolean;
  disabled?: boolean;
  onSelect: () => void;
}
export type ContextMenuEntry = ContextMenuItem | "separator";

export interface ContextMenuProps {
  open: boolean;
  position: Point;
  items: readonly ContextMenuEntry[];
  onClose: () => void;
  className?: string;
}

export function ContextMenu({ open, position, items, onClose, className }: ContextMenuProps) {
  const ref = useRef<HTMLDivElement>(null);
  const [placed, setPlaced] = useState<Point | null>(null);
  const [active, setActive] = useState<number | null>(null);

  const place = useCallback(() => {
    const box = ref.current?.getBoundingClientRect();
    if (box) setPlaced(placeContextMenu(position, { width: box.width, height: box.height }, viewportSize()));
  }, [position]);

  // Only an opening clears the active item: a caller re-rendering with a fresh position
  // object must not throw away the keyboard selection.
  useLayoutEffect(() => {
    if (!open) return;
    setActive(null);
    ref.current?.focus();
  }, [open]);
  useLayoutEffect(() => {
    if (open) place();
  }, [open, place]);
  useReplace(place, open);
  useOutsidePointerDown(ref, onClose, open);

  const run = useCallback(
    (index: number) => {
      const item = items[index];
      if (!item || item === "separator" || item.disabled) return;
      onClose();
      item.onSelect();
    },
    [items, onClose],
  );

  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      const handled = ["ArrowDown", "ArrowUp", "Home", "End", "Enter", " ", "Escape"].includes(event.key);
      if (!handled) return;
      event.preventDefault();
      event.stopPropagation();
      if (event.key === "Escape") onClose();
      else if (event.key === "Enter" || event.key === " ") {
        if (active !== null) run(active);
      } else setActive((current) => nextActive(items, current, event.key));
    };
    document.addEventListener("keydown", onKey, true);
    return () => document.removeEventListener("keydown", onKey, true);
  }, [open, items, active, run, onClose]);

  if (!open) return null;
  return createPortal(
    <div
      ref={ref}
      role="menu"
      tabIndex={-1}
      className={joinClasses(styles.menu, className)}
      style={placed ? { left: placed.x, top: placed.y } : { left: -9999, top: -9999 }}
      onContextMenu={(event) => event.preventDefault()}
    >
      {items.map((item, index) =>
        item === "separator" ? (
          <div key={`sep-${index}`} role="separator" className={styles.separator} />
        ) : (
          <button
            key={`${item.label}-${index}`}
            type="button"
            role="menuitem"
            tabIndex={-1}
            disabled={item.disabled}
            className={joinClasses(styles.item, active === index && styles.itemActive, item.danger && styles.itemDanger)}
            onPointerEnter={() => !item.disabled && setActive(index)}
            onClick={() => run(index)}
          >
            {item.icon}
            <span className={styles.itemLabel}>{item.label}</span>
            {item.shortcut && <span className={styles.shortcut}>{item.shortcut}</span>}
          </button>
        ),
      )}
    </div>,
    document.body,
  );
}
