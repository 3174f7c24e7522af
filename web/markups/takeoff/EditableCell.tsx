import { useLayoutEffect, useRef, useState, type ReactNode } from "react";
import styles from "./takeoff.module.css";

interface EditableCellProps {
  value: string;
  /** What the cell shows when not editing. */
  children: ReactNode;
  onCommit?: (text: string) => void;
  className?: string;
}

/** Double-click opens an input; Enter or leaving commits the trimmed text, Escape cancels. */
export function EditableCell({ value, children, onCommit, className }: EditableCellProps) {
  const [editing, setEditing] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const cancelled = useRef(false);
  useLayoutEffect(() => {
    if (!editing) return;
    input.current?.focus();
    input.current?.select();
  }, [editing]);
  if (!editing || !onCommit) {
    return (
      <td className={className} onDoubleClick={onCommit ? () => ((cancelled.current = false), setEditing(true)) : undefined}>
        {children}
      </td>
    );
  }
  const finish = () => {
    setEditing(false);
    if (!cancelled.current) onCommit(input.current?.value.trim() ?? "");
  };
  return (
    <td className={className}>
      <input
        ref={input}
        className={styles.cellInput}
        defaultValue={value}
        onClick={(event) => event.stopPropagation()}
        onBlur={finish}
        onKeyDown={(event) => {
          if (event.key === "Enter") input.current?.blur();
          else if (event.key === "Escape") {
            event.stopPropagation();
            cancelled.current = true;
            input.current?.blur();
          }
        }}
      />
    </td>
  );
}
