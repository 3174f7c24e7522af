// The editor's keyboard: tool letters by physical key, history, save and zoom.
import { useEffect, useRef } from "react";
import { isToolId, type ToolId } from "../tools/types";

const TOOL_KEYS: Readonly<Record<string, ToolId>> = {
  v: "select",
  h: "pan",
  c: "calibrate",
  a: "measure-area",
  l: "measure-length",
  r: "markup-rect",
  t: "markup-text",
  s: "symbol-stamp",
  k: "ai-measure",
  d: "markup-cloud",
  q: "markup-callout",
  w: "markup-arrow",
  e: "markup-highlight",
  o: "markup-oval",
  p: "markup-polyline",
  m: "material-pin",
};

export interface EditorKeyHandlers {
  onTool(id: ToolId): void;
  onUndo(): void;
  onRedo(): void;
  onSave(): void;
  onEscape(): void;
  onZoomIn(): void;
  onZoomOut(): void;
  onZoomReset(): void;
}

const typingIn = (target: EventTarget | null): boolean =>
  target instanceof HTMLElement && (target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName));

function letterOf(event: KeyboardEvent): string {
  return /^Key[A-Z]$/.test(event.code) ? event.code.slice(3).toLowerCase() : event.key.toLowerCase();
}

export function handleKey(handlers: EditorKeyHandlers, event: KeyboardEvent): void {
  if (event.key === "Escape") {
    handlers.onEscape();
    return;
  }
  if (typingIn(event.target)) return;
  if (event.metaKey || event.ctrlKey) {
    const key = event.key.toLowerCase();
    const action =
      key === "z" && !event.shiftKey ? handlers.onUndo
      : (key === "z" && event.shiftKey) || key === "y" ? handlers.onRedo
      : key === "s" ? handlers.onSave
      : key === "=" || key === "+" ? handlers.onZoomIn
      : key === "-" || key === "_" ? handlers.onZoomOut
      : key === "0" ? handlers.onZoomReset
      : null;
    if (!action) return;
    event.preventDefault();
    action();
    return;
  }
  if (event.altKey) return;
  const tool = TOOL_KEYS[letterOf(event)];
  if (tool && isToolId(tool)) {
    event.preventDefault();
    handlers.onTool(tool);
  }
}

/** Listens on the window while enabled and always calls the latest handlers. */
export function useEditorKeys(handlers: EditorKeyHandlers, enabled: boolean): void {
  const latest = useRef(handlers);
  latest.current = handlers;
  useEffect(() => {
    if (!enabled) return;
    const listener = (event: KeyboardEvent) => handleKey(latest.current, event);
    window.addEventListener("keydown", listener);
    return () => window.removeEventListener("keydown", listener);
  }, [enabled]);
}
