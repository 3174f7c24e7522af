// What opens over the editor on demand: the context menu, the inline text and callout editors
// and the shortcut help.
import type { Point } from "../../markups/markup";
import { ContextMenu } from "../../core/ui/scoped/ContextMenu";
import { FloatingPanel } from "../../core/ui/scoped/FloatingPanel";
import { InlineTextEditor } from "../../core/ui/scoped/InlineTextEditor";
import { useDictionary } from "../../text/lang";
import { calloutEditorPosition, clampEditorPosition, textEditorPosition, type CalloutInputState, type EditorCommands, type TextInputState } from "../commands";
import type { MenuEntry } from "../commands/menus";
import { shortcutGroups, SHORTCUT_HELP_PLACE } from "../commands/shortcutHelp";
import styles from "./editor.module.css";

export interface OpenMenu {
  pos: Point;
  entries: MenuEntry[];
}

export interface EditorOverlaysProps {
  menu: OpenMenu | null;
  onCloseMenu(): void;
  textInput: TextInputState | null;
  onTextInput(input: TextInputState | null): void;
  calloutInput: CalloutInputState | null;
  onCalloutInput(input: CalloutInputState | null): void;
  commands: EditorCommands;
  helpOpen: boolean;
  onCloseHelp(): void;
  /** The canvas's box; the text editors stay inside it. */
  canvasBounds?(): DOMRect | undefined;
}

export function EditorOverlays({ menu, onCloseMenu, textInput, onTextInput, calloutInput, onCalloutInput, commands, helpOpen, onCloseHelp, canvasBounds }: EditorOverlaysProps) {
  const d = useDictionary();
  const inCanvas = (position: Point, fontSize: number): Point => {
    const bounds = canvasBounds?.();
    return bounds ? clampEditorPosition(position, bounds, fontSize) : position;
  };
  return (
    <>
      <ContextMenu
        open={!!menu}
        position={menu?.pos ?? { x: 0, y: 0 }}
        items={(menu?.entries ?? []).map((entry) => (entry === "separator" ? entry : { label: entry.label, shortcut: entry.shortcut, danger: entry.danger, disabled: entry.disabled, onSelect: entry.run }))}
        onClose={onCloseMenu}
      />
      {textInput && (
        <InlineTextEditor
          open
          position={inCanvas(textEditorPosition(textInput), textInput.fontSize)}
          initialValue={textInput.initialValue}
          fontSize={textInput.fontSize}
          onCommit={(text) => {
            const input = textInput;
            onTextInput(null);
            void commands.commitText(input, text);
          }}
          onCancel={() => onTextInput(null)}
        />
      )}
      {calloutInput && (
        <InlineTextEditor
          open
          position={inCanvas(calloutEditorPosition(calloutInput), calloutInput.fontSize)}
          fontSize={calloutInput.fontSize}
          onCommit={(text, width) => {
            const input = calloutInput;
            onCalloutInput(null);
            commands.commitCallout(input, text, width);
          }}
          onCancel={() => onCalloutInput(null)}
        />
      )}
      <FloatingPanel title={d.shortcuts.title} open={helpOpen} onClose={onCloseHelp} defaultPosition={SHORTCUT_HELP_PLACE} width={SHORTCUT_HELP_PLACE.width}>
        {shortcutGroups(d).map((group) => (
          <section key={group.id} className={styles.helpGroup}>
            <h3>{group.title}</h3>
            <dl>
              {group.rows.map((row) => (
                <div key={row.label + row.keys}>
                  <dt>{row.label}</dt>
                  <dd>{row.keys}</dd>
                </div>
              ))}
            </dl>
          </section>
        ))}
      </FloatingPanel>
    </>
  );
}
