import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import type { Point } from "../overlay/placement";
import styles from "./Overlay.module.css";

export interface InlineTextEditorProps {
  open: boolean;
  position: Point;
  initialValue?: string;
  fontSize?: number;
  color?: string;
  onCommit: (text: string, width: number) => void;
  onCancel: () => void;
}

export function InlineTextEditor({
  open,
  position,
  initialValue = "",
  fontSize = 14,
  color = "#18181B",
  onCommit,
  onCancel,
}: InlineTextEditorProps) {
  const ref = useRef<HTMLTextAreaElement>(null);
  const [text, setText] = useState(initialValue);
  const focused = useRef(false);
  const settled = useRef(false);

  useEffect(() => {
    if (!open) return;
    setText(initialValue);
    focused.current = false;
    settled.current = false;
    const frame = requestAnimationFrame(() => {
      const area = ref.current;
      if (!area) return;
      area.focus();
      area.setSelectionRange(area.value.length, area.value.length);
    });
    return () => cancelAnimationFrame(frame);
  }, [open, initialValue]);

  useLayoutEffect(() => {
    const area = ref.current;
    if (!area) return;
    area.style.height = "auto";
    area.style.width = "auto";
    area.style.height = `${area.scrollHeight}px`;
    area.style.width = `${area.scrollWidth + 2}px`;
  }, [text, open]);

  const settle = (commit: boolean) => {
    if (settled.current) return;
    settled.current = true;
    if (commit && text.trim() !== "") onCommit(text, ref.current?.getBoundingClientRect().width ?? 0);
    else onCancel();
  };

  if (!open) return null;
  return createPortal(
    <textarea
      ref={ref}
      className={styles.inlineEditor}
      style={{ left: position.x, top: position.y, fontSize, color, caretColor: color }}
      spellCheck={false}
      rows={1}
      value={text}
      onChange={(event) => setText(event.target.value)}
      onFocus={() => {
        focused.current = true;
      }}
      onBlur={() => {
        if (focused.current) settle(true);
      }}
      onKeyDown={(event) => {
        event.stopPropagation();
        if (event.key === "Enter" && !event.shiftKey) {
          event.preventDefault();
          settle(true);
        } else if (event.key === "Escape") {
          event.preventDefault();
          settle(false);
        }
      }}
    />,
    document.body,
  );
}
