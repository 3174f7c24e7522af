import { describe, expect, it, vi } from "vitest";
import type { ToolId } from "../tools/types";
import { handleEditorKey, type EditorKeyEvent, type EditorKeyHandlers } from "./editorKeys";

function handlers(overrides: Partial<EditorKeyHandlers> = {}): EditorKeyHandlers {
  const fn = () => vi.fn<() => void>();
  return {
    onTool: vi.fn<(id: ToolId) => void>(), onDelete: fn(), onUndo: fn(), onRedo: fn(), onSave: fn(), onSelectAll: fn(),
    onEscape: vi.fn<() => boolean>(() => false), onZoomIn: fn(), onZoomOut: fn(), onZoomReset: fn(),
    ...overrides,
  };
}

function key(fields: Partial<EditorKeyEvent>) {
  const preventDefault = vi.fn<() => void>();
  return { key: "", code: "", ctrlKey: false, metaKey: false, shiftKey: false, target: null, ...fields, preventDefault };
}

describe("handleEditorKey", () => {
  it("closes things on Escape even inside a text field, and ignores everything else there", () => {
    const h = handlers();
    const input = document.createElement("input");
    handleEditorKey(h, key({ key: "Escape", target: input }));
    handleEditorKey(h, key({ key: "v", code: "KeyV", target: input }));
    handleEditorKey(h, key({ key: "z", ctrlKey: true, target: input }));
    expect(h.onEscape).toHaveBeenCalledOnce();
    expect(h.onTool).not.toHaveBeenCalled();
    expect(h.onUndo).not.toHaveBeenCalled();
  });

  it("uses Escape up only when it closed something, so an overlay around the editor closes only then", () => {
    for (const closed of [true, false]) {
      const event = key({ key: "Escape" });
      handleEditorKey(handlers({ onEscape: () => closed }), event);
      expect(event.preventDefault).toHaveBeenCalledTimes(closed ? 1 : 0);
    }
  });

  it.each<[string, Partial<EditorKeyEvent>, keyof EditorKeyHandlers, unknown[], boolean]>([
    ["Ctrl+Z", { key: "z", ctrlKey: true }, "onUndo", [], true],
    ["Ctrl+Shift+Z", { key: "Z", ctrlKey: true, shiftKey: true }, "onRedo", [], true],
    ["Cmd+Y", { key: "y", metaKey: true }, "onRedo", [], true],
    ["Ctrl+S", { key: "s", ctrlKey: true }, "onSave", [], true],
    ["Ctrl+_", { key: "_", ctrlKey: true }, "onZoomOut", [], true],
    ["Backspace", { key: "Backspace" }, "onDelete", [], false],
    ["KeyV on a Korean layout", { key: "ㅍ", code: "KeyV" }, "onTool", ["select"], true],
    ["a typed letter without a physical code", { key: "d", code: "" }, "onTool", ["markup-cloud"], true],
  ])("%s", (_name, fields, handler, args, suppressed) => {
    const h = handlers();
    const event = key(fields);
    handleEditorKey(h, event);
    expect(h[handler]).toHaveBeenCalledWith(...args);
    expect(event.preventDefault).toHaveBeenCalledTimes(suppressed ? 1 : 0);
  });

  it("lets the browser copy when nothing was copied, and keeps the default of unknown keys", () => {
    const h = handlers({ onCopy: () => false });
    const copy = key({ key: "c", ctrlKey: true });
    handleEditorKey(h, copy);
    expect(copy.preventDefault).not.toHaveBeenCalled();
    const other = key({ key: "b", code: "KeyB" });
    handleEditorKey(h, other);
    expect(other.preventDefault).not.toHaveBeenCalled();
    expect(h.onTool).not.toHaveBeenCalled();
  });

  it("passes number keys to the tool chest and suppresses only the used ones", () => {
    const used = new Set(["1"]);
    const h = handlers({ onNumberKey: (k) => used.has(k) });
    const one = key({ key: "1", code: "Digit1" });
    const nine = key({ key: "9", code: "Digit9" });
    handleEditorKey(h, one);
    handleEditorKey(h, nine);
    expect(one.preventDefault).toHaveBeenCalledOnce();
    expect(nine.preventDefault).not.toHaveBeenCalled();
  });
});
