import { useRef, type PointerEvent } from "react";
import { useDictionary } from "../../text/lang";
import styles from "./takeoff.module.css";

const MIN_HEIGHT = 120;
// The list's header must stay on screen, whatever the drag.
const HEADER_ROOM = 48;

export function clampListHeight(height: number, viewportHeight: number): number {
  return Math.round(Math.min(Math.max(height, MIN_HEIGHT), Math.max(MIN_HEIGHT, viewportHeight - HEADER_ROOM)));
}

export function ResizeHandle({ height, onResize }: { height: number; onResize: (height: number) => void }) {
  const label = useDictionary().markupsList.resize;
  const drag = useRef<{ y: number; height: number } | null>(null);

  const end = () => {
    drag.current = null;
    document.body.style.cursor = "";
    document.body.style.userSelect = "";
  };
  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    drag.current = { y: event.clientY, height };
    event.currentTarget.setPointerCapture?.(event.pointerId);
    document.body.style.cursor = "ns-resize";
    document.body.style.userSelect = "none";
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    const start = drag.current;
    if (start) onResize(clampListHeight(start.height + (start.y - event.clientY), window.innerHeight));
  };
  const onKeyDown = (event: React.KeyboardEvent<HTMLDivElement>) => {
    const step = event.key === "ArrowUp" ? 16 : event.key === "ArrowDown" ? -16 : 0;
    if (step === 0) return;
    event.preventDefault();
    onResize(clampListHeight(height + step, window.innerHeight));
  };
  return (
    <div
      role="separator"
      aria-orientation="horizontal"
      aria-label={label}
      aria-valuenow={height}
      tabIndex={0}
      className={styles.resize}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={end}
      onPointerCancel={end}
      onKeyDown={onKeyDown}
    />
  );
}
