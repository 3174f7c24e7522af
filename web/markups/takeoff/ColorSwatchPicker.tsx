import { useRef, useState } from "react";
import { useEscape, useOutsidePointerDown } from "../../core/ui/overlay/dismiss";
import { STROKE_PALETTE } from "../palette";
import { useDictionary } from "../../text/lang";
import styles from "./takeoff.module.css";

export interface ColorSwatchPickerProps {
  color: string;
  onChange: (color: string) => void;
  size?: number;
  label?: string;
}

export function ColorSwatchPicker({ color, onChange, size = 16, label }: ColorSwatchPickerProps) {
  const fallbackLabel = useDictionary().markupsList.colorChange;
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLSpanElement>(null);
  const close = () => setOpen(false);
  useOutsidePointerDown(root, close, open);
  useEscape(close, open);
  const current = color.toLowerCase();
  return (
    <span ref={root} className={styles.swatchRoot}>
      <button
        type="button"
        className={styles.swatch}
        style={{ width: size, height: size, background: color }}
        aria-label={label ?? fallbackLabel}
        aria-haspopup="listbox"
        aria-expanded={open}
        onClick={(event) => {
          event.stopPropagation();
          setOpen((was) => !was);
        }}
      />
      {open && (
        <ul role="listbox" aria-label={label ?? fallbackLabel} className={styles.palette}>
          {STROKE_PALETTE.map((entry) => (
            <li
              key={entry.id}
              role="option"
              aria-selected={entry.stroke.toLowerCase() === current}
              aria-label={entry.name}
              title={entry.name}
              tabIndex={0}
              className={styles.paletteEntry}
              style={{ background: entry.stroke }}
              onClick={(event) => {
                event.stopPropagation();
                onChange(entry.stroke);
                close();
              }}
              onKeyDown={(event) => {
                if (event.key !== "Enter" && event.key !== " ") return;
                event.preventDefault();
                onChange(entry.stroke);
                close();
              }}
            />
          ))}
        </ul>
      )}
    </span>
  );
}
