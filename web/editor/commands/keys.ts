// The editor's keys (through useEditorShortcuts) bound to the commands.
import type { EditorKeyHandlers } from "../store/editorKeys";
import type { EditorCommands } from "./index";

/** What the keys reach outside the commands: the save, Escape's overlays, the viewport and the tool chest. */
export interface KeyHost {
  save(): void;
  /** True when Escape closed something of the editor's, so nothing around it closes too. */
  escape(): boolean;
  zoomIn(): void;
  zoomOut(): void;
  zoomFit(): void;
  useHotkey?(key: string): boolean;
  /** Takes undo over from the markup history (the AI outline being edited has its own). */
  undo?(): void;
}

export function editorKeyHandlers(commands: EditorCommands, host: KeyHost): EditorKeyHandlers {
  const selected = () => [...commands.context.state().selection];
  const withSelection = (run: (ids: string[]) => void) => () => {
    const ids = selected();
    if (ids.length > 0) run(ids);
  };
  return {
    onTool: (tool) => void commands.switchTool(tool),
    onDelete: withSelection((ids) => void commands.delete(ids)),
    onUndo: host.undo ?? (() => commands.undo()),
    onRedo: () => commands.redo(),
    onSave: host.save,
    onSelectAll: () => commands.selectAll(),
    onEscape: host.escape,
    onZoomIn: host.zoomIn,
    onZoomOut: host.zoomOut,
    onZoomReset: host.zoomFit,
    onNumberKey: (key) => host.useHotkey?.(key) ?? false,
    onCopy: () => commands.copy(),
    onPaste: () => commands.paste(),
    onBringToFront: withSelection((ids) => commands.bringToFront(ids)),
    onSendToBack: withSelection((ids) => commands.sendToBack(ids)),
  };
}
