// Pins over the canvas: DOM buttons placed at page points for the current view.
import type { CSSProperties } from "react";
import type { Point } from "../../markups/markup";
import { joinClasses } from "../../core/ui/join-classes";
import styles from "./canvas.module.css";
import { toScreen, type ViewportState } from "./view";

/** An issue or RFI pin, its look already worked out by the caller. */
export interface CanvasPin {
  id: string;
  pageIndex: number;
  x: number;
  y: number;
  color: string;
  label: string;
  title: string;
}

export interface ReferencePin {
  pageIndex: number;
  x: number;
  y: number;
}

interface PinLayerProps {
  pins: readonly CanvasPin[];
  kind: "issue" | "rfi";
  pageIndex: number;
  view: ViewportState;
  focusId?: string;
  hidden: boolean;
  onClick?: (id: string) => void;
}

const placed = (view: ViewportState, point: Point, shift: string): CSSProperties => {
  const at = toScreen(view, point);
  return { transform: `translate(${at.x}px, ${at.y}px) translate(${shift})` };
};

export function PinLayer({ pins, kind, pageIndex, view, focusId, hidden, onClick }: PinLayerProps) {
  const shown = pins.filter((pin) => pin.pageIndex === pageIndex);
  if (shown.length === 0) return null;
  return (
    <div className={styles.pinLayer} aria-hidden={hidden || undefined}>
      {shown.map((pin) => (
        <button
          key={pin.id}
          type="button"
          className={joinClasses(styles.pinMarker, kind === "rfi" && styles.pinMarkerRfi, pin.id === focusId && styles.pinMarkerFocus)}
          style={{ ...placed(view, pin, "-50%, -100%"), ["--pin-color" as string]: pin.color }}
          title={pin.title}
          tabIndex={hidden ? -1 : undefined}
          onPointerDown={(event) => event.stopPropagation()}
          onClick={(event) => {
            event.stopPropagation();
            onClick?.(pin.id);
          }}
        >
          {pin.label}
        </button>
      ))}
    </div>
  );
}

export function ReferencePinMarker({ pin, pageIndex, view }: { pin: ReferencePin | null | undefined; pageIndex: number; view: ViewportState }) {
  if (!pin || pin.pageIndex !== pageIndex) return null;
  return (
    <div className={styles.pinLayer} aria-hidden>
      <span className={styles.refPinMarker} style={placed(view, pin, "-50%, -50%")} />
    </div>
  );
}
