import type { ToolId } from "../tools/types";

export const TOOL_SHORTCUTS: Readonly<Record<string, ToolId>> = {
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
  onTool(toolId: ToolId): void;
  onDelete(): void;
  onUndo(): void;
  onRedo(): void;
  onSave(): void;
  onSelectAll(): void;
  /** True when it closed something: the key is then used up. */
  onEscape(): boolean;
  onZoomIn(): void;
  onZoomOut(): void;
  onZoomReset(): void;
  /** True when the key was used (a tool-chest hotkey). */
  onNumberKey?(key: string): boolean;
  /** True when something was copied; otherwise the browser copies text as usual. */
  onCopy?(): boolean;
  onPaste?(): boolean;
  onBringToFront?(): void;
  onSendToBack?(): void;
}

export interface EditorKeyEvent {
  key: string;
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  target: EventTarget | null;
  preventDefault(): void;
}

/** Focus in a field: the editor's letters must not steal typing. */
export function isTypingTarget(target: EventTarget | null): boolean {
  const element = target as HTMLElement | null;
  if (!element || typeof element.tagName !== "string") return false;
  const tag = element.tagName.toLowerCase();
  return tag === "input" || tag === "textarea" || tag === "select" || element.isContentEditable === true;
}

const PHYSICAL_LETTER = /^Key([A-Z])$/;

export function handleEditorKey(
  handlers: EditorKeyHandlers,
  event: EditorKeyEvent,
  isTyping: (target: EventTarget | null) => boolean = isTypingTarget,
): void {
  if (event.key === "Escape") {
    if (handlers.onEscape()) event.preventDefault();
    return;
  }
  if (isTyping(event.target)) return;
  const suppress = (): void => event.preventDefault();

  if (event.ctrlKey || event.metaKey) {
    const key = event.key.toLowerCase();
    if (key === "z") {
      suppress();
      if (event.shiftKey) handlers.onRedo();
      else handlers.onUndo();
    } else if (key === "y") {
      suppress();
      handlers.onRedo();
    } else if (key === "a") {
      suppress();
      handlers.onSelectAll();
    } else if (key === "c" && !event.shiftKey) {
      if (handlers.onCopy?.()) suppress();
    } else if (key === "v") {
      if (handlers.onPaste?.()) suppress();
    } else if (key === "s") {
      suppress();
      handlers.onSave();
    } else if (key === "=" || key === "+") {
      suppress();
      handlers.onZoomIn();
    } else if (key === "-" || key === "_") {
      suppress();
      handlers.onZoomOut();
    } else if (key === "0") {
      suppress();
      handlers.onZoomReset();
    }
    return;
  }

  if (event.key === "Delete" || event.key === "Backspace") {
    handlers.onDelete();
    return;
  }
  if (event.code === "BracketRight" || event.key === "]") {
    handlers.onBringToFront?.();
    return;
  }
  if (event.code === "BracketLeft" || event.key === "[") {
    handlers.onSendToBack?.();
    return;
  }
  if (event.key.length === 1 && event.key >= "1" && event.key <= "9") {
    if (handlers.onNumberKey?.(event.key)) suppress();
    return;
  }
  // The physical key, so the letters work on a Korean layout too.
  const letter = PHYSICAL_LETTER.exec(event.code)?.[1]?.toLowerCase() ?? event.key.toLowerCase();
  const tool = Object.hasOwn(TOOL_SHORTCUTS, letter) ? TOOL_SHORTCUTS[letter] : undefined;
  if (tool) {
    suppress();
    handlers.onTool(tool);
  }
}
