import { useLayoutEffect, useRef, useState, type PointerEvent, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { useDictionary } from "../../../text/lang";
import { Icon } from "../icon";
import { joinClasses } from "../join-classes";
import { keptClearTop, placeFloatingPanel, viewportSize, type Point } from "../overlay/placement";
import styles from "./Overlay.module.css";

export interface FloatingPanelProps {
  title: string;
  open: boolean;
  onClose: () => void;
  defaultPosition?: Point;
  collapsible?: boolean;
  width?: number;
  className?: string;
  children?: ReactNode;
}

export function FloatingPanel({
  title,
  open,
  onClose,
  defaultPosition = { x: 80, y: 80 },
  collapsible,
  width = 320,
  className,
  children,
}: FloatingPanelProps) {
  const texts = useDictionary().kit;
  const [place, setPlace] = useState(() => ({ position: defaultPosition, maxHeight: undefined as number | undefined }));
  const [collapsed, setCollapsed] = useState(false);
  const grab = useRef<Point | null>(null);
  const position = place.position;

  const moveTo = (at: Point) => setPlace(placeFloatingPanel(at, width, viewportSize(), keptClearTop()));

  // Placed again on opening and on every resize: the bars and the window may have moved.
  useLayoutEffect(() => {
    if (!open) return;
    const replace = () => setPlace((current) => placeFloatingPanel(current.position, width, viewportSize(), keptClearTop()));
    replace();
    window.addEventListener("resize", replace);
    return () => window.removeEventListener("resize", replace);
  }, [open, width]);

  const onPointerDown = (event: PointerEvent<HTMLElement>) => {
    if ((event.target as HTMLElement).closest("button")) return;
    event.currentTarget.setPointerCapture?.(event.pointerId);
    grab.current = { x: event.clientX - position.x, y: event.clientY - position.y };
  };
  const onPointerMove = (event: PointerEvent<HTMLElement>) => {
    if (!grab.current) return;
    moveTo({ x: event.clientX - grab.current.x, y: event.clientY - grab.current.y });
  };
  const endDrag = () => {
    grab.current = null;
  };

  if (!open) return null;
  return createPortal(
    <div
      role="dialog"
      aria-label={title}
      className={joinClasses(styles.floating, className)}
      style={{ left: position.x, top: position.y, width, maxHeight: place.maxHeight }}
    >
      <header
        className={styles.floatingHead}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={endDrag}
        onPointerCancel={endDrag}
      >
        <Icon name="dots" size={16} className={styles.grip} />
        <span className={styles.floatingTitle}>{title}</span>
        {collapsible && (
          <button
            type="button"
            className={styles.headButton}
            aria-expanded={!collapsed}
            aria-label={collapsed ? texts.expand(title) : texts.collapse(title)}
            onClick={() => setCollapsed(!collapsed)}
          >
            <Icon name={collapsed ? "chevRight" : "chevDown"} size={16} />
          </button>
        )}
        <button type="button" className={styles.headButton} aria-label={texts.closeNamed(title)} onClick={onClose}>
          <Icon name="close" size={16} />
        </button>
      </header>
      {!collapsed && <div className={styles.floatingBody}>{children}</div>}
    </div>,
    document.body,
  );
}
