import { useEffect, useRef } from "react";
import { handleEditorKey, type EditorKeyHandlers } from "./editorKeys";

/** Window key presses while enabled, always with the latest handlers. */
export function useEditorShortcuts(handlers: EditorKeyHandlers, enabled = true): void {
  const latest = useRef(handlers);
  latest.current = handlers;
  useEffect(() => {
    if (!enabled) return;
    const listener = (event: KeyboardEvent): void => handleEditorKey(latest.current, event);
    window.addEventListener("keydown", listener);
    return () => window.removeEventListener("keydown", listener);
  }, [enabled]);
}
