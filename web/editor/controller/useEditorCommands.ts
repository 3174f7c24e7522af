// The controller's side of the commands: one context per editor that reads the controller's
// latest state at each command, and the commands made over it.
import { useMemo, useRef, useState } from "react";
import type { Calibration } from "../../markups/calibration";
import type { Markup } from "../../markups/markup";
import type { Dictionary } from "../../text/dictionary";
import { createEditorCommands, type ArmedPreset, type CommandPanels, type CommandState, type EditorCommands } from "../commands";
import type { AnnotationStore } from "../store/annotationStore";
import type { EditorTools, ToolId } from "../tools/types";

export interface CommandHost {
  state: Omit<CommandState, "selection" | "preset">;
  dictionary: Dictionary;
  panels: CommandPanels;
  calibrationOf(markup: Markup): Calibration | undefined;
  setActiveTool(id: ToolId): void;
  setStatus(text: string): void;
  markOwnerEdited(ids: readonly string[]): void;
}

export interface EditorCommandsView {
  commands: EditorCommands;
  selection: ReadonlySet<string>;
  preset: ArmedPreset | null;
}

export function useEditorCommands(store: AnnotationStore, tools: EditorTools, host: CommandHost): EditorCommandsView {
  const [selection, setSelection] = useState<ReadonlySet<string>>(new Set());
  const [preset, setPreset] = useState<ArmedPreset | null>(null);
  // Written at render and by the setters, so a command right after another sees its result.
  const latest = useRef({ host, selection, preset });
  latest.current.host = host;
  latest.current.selection = selection;
  latest.current.preset = preset;
  const commands = useMemo(
    () =>
      createEditorCommands({
        store,
        tools,
        state: () => ({ ...latest.current.host.state, selection: latest.current.selection, preset: latest.current.preset }),
        dictionary: () => latest.current.host.dictionary,
        setSelection: (ids) => {
          latest.current.selection = ids;
          setSelection(ids);
        },
        setActiveTool: (id) => latest.current.host.setActiveTool(id),
        setPreset: (next) => {
          latest.current.preset = next;
          setPreset(next);
        },
        setStatus: (text) => latest.current.host.setStatus(text),
        markOwnerEdited: (ids) => latest.current.host.markOwnerEdited(ids),
        panels: {
          openMaterialPanel: (id) => latest.current.host.panels.openMaterialPanel?.(id),
          openToolChest: () => latest.current.host.panels.openToolChest?.(),
          activateCountSubject: (name, entry) => latest.current.host.panels.activateCountSubject?.(name, entry),
        },
        calibrationOf: (markup) => latest.current.host.calibrationOf(markup),
      }),
    [store, tools],
  );
  return { commands, selection, preset };
}
