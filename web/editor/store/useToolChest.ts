import { useRef, useState, useSyncExternalStore } from "react";
import type { Markup } from "../../markups/markup";
import type { TemplateSet, TemplateTool } from "../library/templates";
import {
  BUILTIN_SETS,
  pageStorage,
  SYMBOL_GROUPS,
  ToolChest,
  type ChestStorage,
  type ChestTool,
  type SymbolGroup,
} from "./toolChest";

export interface ToolChestView {
  builtinSets: readonly TemplateSet[];
  symbolGroups: readonly SymbolGroup[];
  recent: readonly ChestTool[];
  myTools: readonly TemplateTool[];
  activeToolId: string | null;
  useTool(tool: ChestTool): void;
  useHotkey(key: string): boolean;
  addMyTool(markup: Markup, name?: string): TemplateTool;
  removeMyTool(id: string): void;
  renameMyTool(id: string, name: string): void;
}

export function useToolChest(options: { onActivate(tool: ChestTool): void; storage?: ChestStorage }): ToolChestView {
  const activate = useRef(options.onActivate);
  activate.current = options.onActivate;
  const [chest] = useState(() => new ToolChest(options.storage ?? pageStorage(), (tool) => activate.current(tool)));
  const state = useSyncExternalStore(chest.subscribe, chest.snapshot);
  return {
    builtinSets: BUILTIN_SETS,
    symbolGroups: SYMBOL_GROUPS,
    ...state,
    useTool: (tool) => chest.useTool(tool),
    useHotkey: (key) => chest.useHotkey(key),
    addMyTool: (markup, name) => chest.addMyTool(markup, name),
    removeMyTool: (id) => chest.removeMyTool(id),
    renameMyTool: (id, name) => chest.renameMyTool(id, name),
  };
}
