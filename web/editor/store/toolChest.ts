// The tool chest's state: saved tools in local storage, the recent list with its number
// hotkeys, the built-in sets and the symbol groups.
import type { Markup } from "../../markups/markup";
import { BUILDING_SYMBOLS, SYMBOL_CATEGORIES } from "../library/symbols";
import { BUILTIN_TEMPLATE_SETS, type MarkupTemplate, type TemplateSet, type TemplateTool } from "../library/templates";

export const TOOL_CHEST_STORAGE_KEY = "norvane.toolchest.myTools.v1";
export const RECENT_LIMIT = 8;

export interface SymbolTool {
  id: string;
  name: string;
  kind: "symbol";
  symbolId: string;
  builtin: true;
}

export interface SymbolGroup {
  category: string;
  label: string;
  tools: SymbolTool[];
}

export type ChestTool = TemplateTool | SymbolTool;

export type ChestStorage = Pick<Storage, "getItem" | "setItem">;

const TEMPLATE_TYPES = new Set(["rect", "text", "dimension", "measurement", "line"]);
const KIND_WORDS: Record<string, string> = { rect: "사각형", line: "선", text: "텍스트", dimension: "치수", measurement: "측정" };

const COLOR_WORDS: readonly [string, readonly string[]][] = [
  ["빨간", ["ef4444", "f8717", "dc2626", "ff0000", "red"]],
  ["주황", ["f59e0b", "f97316", "ffa500", "orange", "amber"]],
  ["노란", ["eab308", "facc15", "ffff00", "yellow"]],
  ["초록", ["22c55e", "16a34a", "10b981", "008000", "green"]],
  ["파란", ["3b82f6", "2563eb", "0000ff", "blue"]],
  ["보라", ["8b5cf6", "7c3aed", "a855f7", "purple", "violet"]],
  ["검정", ["18181b", "000000", "111827", "black"]],
];
const RGB = /^rgba?\(\s*(\d+(?:\.\d+)?)\s*,\s*(\d+(?:\.\d+)?)\s*,\s*(\d+(?:\.\d+)?)/;

export function colorWordOf(color: string | undefined): string | null {
  const text = color?.trim().toLowerCase();
  if (!text) return null;
  for (const [word, patterns] of COLOR_WORDS) if (patterns.some((p) => text.includes(p))) return word;
  const rgb = RGB.exec(text);
  if (!rgb) return null;
  const [r, g, b] = rgb.slice(1, 4).map(Number) as [number, number, number];
  if (b > r && b > g) return "파란";
  if (r > g && r > b) return "빨간";
  if (g > r && g > b) return "초록";
  return null;
}

export const SYMBOL_TOOLS: readonly SymbolTool[] = BUILDING_SYMBOLS.map((s) => ({
  id: `symbol:${s.id}`,
  name: s.name,
  kind: "symbol",
  symbolId: s.id,
  builtin: true,
}));

export const SYMBOL_GROUPS: readonly SymbolGroup[] = SYMBOL_CATEGORIES.map((c) => ({
  category: c.id,
  label: c.label,
  tools: SYMBOL_TOOLS.filter((t) => BUILDING_SYMBOLS.find((s) => s.id === t.symbolId)?.category === c.id),
})).filter((g) => g.tools.length > 0);

export const BUILTIN_SETS: readonly TemplateSet[] = BUILTIN_TEMPLATE_SETS;

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function isSavedTool(value: unknown): value is TemplateTool {
  if (!isObject(value) || typeof value.id !== "string" || typeof value.name !== "string") return false;
  if (value.kind !== "markup-template" || !isObject(value.template)) return false;
  return typeof value.template.annotationType === "string" && isObject(value.template.style);
}

/** Only a version-1 document with a tools list, and of it only well-formed entries. */
export function readSavedTools(storage: ChestStorage | null): TemplateTool[] {
  if (!storage) return [];
  try {
    const parsed: unknown = JSON.parse(storage.getItem(TOOL_CHEST_STORAGE_KEY) ?? "null");
    if (!isObject(parsed) || parsed.version !== 1 || !Array.isArray(parsed.tools)) return [];
    return parsed.tools.filter(isSavedTool);
  } catch {
    return [];
  }
}

function writeSavedTools(storage: ChestStorage | null, tools: readonly TemplateTool[]): void {
  try {
    storage?.setItem(TOOL_CHEST_STORAGE_KEY, JSON.stringify({ version: 1, tools }));
  } catch {
    // A full or refused storage keeps the list for this page only.
  }
}

let idCounter = 0;

export function newSavedToolId(now = Date.now()): string {
  idCounter += 1;
  const random = Array.from({ length: 4 }, () => Math.floor(Math.random() * 36).toString(36)).join("");
  return `mytool_${now.toString(36)}_${idCounter.toString(36)}_${random}`;
}

/** A markup as a saved template tool, named by the user, its label or its colour and kind. */
export function toolFromMarkup(markup: Markup, name?: string): TemplateTool {
  const annotationType = TEMPLATE_TYPES.has(markup.type) ? markup.type : "rect";
  const template: MarkupTemplate = { annotationType, style: structuredClone(markup.style ?? {}) };
  const label = markup.label?.trim();
  if ((annotationType === "text" || annotationType === "dimension") && label) template.label = markup.label;
  const kindWord = KIND_WORDS[annotationType]!;
  const style = markup.style ?? {};
  const color = colorWordOf(style.strokeColor ?? style.fontColor ?? style.fillColor);
  const generated = color ? `${color} ${kindWord}` : `${kindWord} 도구`;
  return { id: newSavedToolId(), name: name?.trim() || label || generated, kind: "markup-template", template };
}

export interface ToolChestState {
  recent: readonly ChestTool[];
  myTools: readonly TemplateTool[];
  activeToolId: string | null;
}

/** Recent tools carry their hotkey "1" … "8" by position. */
function withHotkeys(recent: readonly ChestTool[]): ChestTool[] {
  return recent.map((tool, i) => (tool.kind === "markup-template" ? { ...tool, hotkey: String(i + 1) } : tool));
}

export class ToolChest {
  private state: ToolChestState;
  private readonly listeners = new Set<() => void>();

  constructor(
    private readonly storage: ChestStorage | null,
    private readonly onActivate: (tool: ChestTool) => void,
  ) {
    this.state = { recent: [], myTools: readSavedTools(storage), activeToolId: null };
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  snapshot = (): ToolChestState => this.state;

  useTool(tool: ChestTool): void {
    const { hotkey: _drop, ...plain } = tool as TemplateTool;
    const clean = (tool.kind === "symbol" ? tool : plain) as ChestTool;
    const recent = withHotkeys([clean, ...this.state.recent.filter((t) => t.id !== tool.id)].slice(0, RECENT_LIMIT));
    this.set({ ...this.state, recent, activeToolId: tool.id });
    this.onActivate(clean);
  }

  useHotkey(key: string): boolean {
    const position = Number(key);
    if (!Number.isInteger(position) || position < 1 || position > 9) return false;
    const tool = this.state.recent[position - 1];
    if (!tool) return false;
    this.useTool(tool);
    return true;
  }

  addMyTool(markup: Markup, name?: string): TemplateTool {
    const tool = toolFromMarkup(markup, name);
    this.setSaved([...this.state.myTools, tool]);
    return tool;
  }

  removeMyTool(id: string): void {
    this.setSaved(this.state.myTools.filter((t) => t.id !== id), {
      recent: withHotkeys(this.state.recent.filter((t) => t.id !== id)),
      activeToolId: this.state.activeToolId === id ? null : this.state.activeToolId,
    });
  }

  renameMyTool(id: string, name: string): void {
    const trimmed = name.trim();
    if (!trimmed) return;
    const rename = <T extends ChestTool>(t: T): T => (t.id === id ? { ...t, name: trimmed } : t);
    this.setSaved(this.state.myTools.map(rename), { recent: this.state.recent.map(rename) });
  }

  private setSaved(myTools: TemplateTool[], rest: Partial<ToolChestState> = {}): void {
    writeSavedTools(this.storage, myTools);
    this.set({ ...this.state, ...rest, myTools });
  }

  private set(state: ToolChestState): void {
    this.state = state;
    for (const listener of [...this.listeners]) listener();
  }
}

export function pageStorage(): ChestStorage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}
