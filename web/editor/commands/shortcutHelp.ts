// The shortcut help's rows, in three groups.
import type { Dictionary } from "../../text/dictionary";
import { TOOL_SHORTCUTS } from "../store/editorKeys";
import { toolLabel } from "./toolbar";

export interface ShortcutRow {
  label: string;
  keys: string;
}
export interface ShortcutGroup {
  id: "tools" | "edit" | "view";
  title: string;
  rows: ShortcutRow[];
}

/** Where the help panel opens and how wide it is, in CSS pixels. */
export const SHORTCUT_HELP_PLACE = { x: 96, y: 96, width: 300 } as const;

const TOOL_KEYS = ["v", "h", "c", "a", "l", "r", "t", "q", "d", "w", "e", "o", "p", "s", "m", "k"] as const;

export function shortcutGroups(d: Dictionary): ShortcutGroup[] {
  const s = d.shortcuts;
  return [
    {
      id: "tools",
      title: s.groups.tools,
      rows: [
        ...TOOL_KEYS.map((key) => ({ label: toolLabel(d, TOOL_SHORTCUTS[key]!), keys: key.toUpperCase() })),
        { label: `${d.toolChest.sections.recent} ${s.quickEquip}`, keys: "1–9" },
      ],
    },
    {
      id: "edit",
      title: s.groups.edit,
      rows: [
        { label: d.menu.delete, keys: "Del / ⌫" },
        { label: d.status.undone, keys: "⌘Z" },
        { label: d.status.redone, keys: "⌘⇧Z" },
        { label: d.menu.selectAll, keys: "⌘A" },
        { label: d.file.save, keys: "⌘S" },
        { label: d.menu.bringFront, keys: "]" },
        { label: d.menu.sendBack, keys: "[" },
        { label: s.cancelOrDeselect, keys: "Esc" },
      ],
    },
    {
      id: "view",
      title: s.groups.view,
      rows: [
        { label: s.zoomIn, keys: "⌘ =" },
        { label: s.zoomOut, keys: "⌘ -" },
        { label: s.zoomFit, keys: "⌘ 0" },
      ],
    },
  ];
}
