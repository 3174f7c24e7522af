// Switching the active tool with the read-only and role rules, arming tool chest tools, saving
// a markup as a tool, and Escape.
import { editorRoleFlags } from "../../markups/roleFlags";
import type { Markup } from "../../markups/markup";
import { STROKE_PALETTE } from "../../markups/palette";
import { symbolById } from "../library/symbols";
import type { TemplateTool } from "../library/templates";
import type { ChestTool } from "../store/toolChest";
import { canUseTool } from "../store/toolPermission";
import { TOOL_IDS, type ToolId } from "../tools/types";
import type { ArmedPreset, CommandContext } from "./context";
import { clearSelection } from "./markups";
import { readOnlyText } from "./ownership";

/** Read-only mode refuses every tool but these. */
const USABLE_READ_ONLY: ReadonlySet<ToolId> = new Set<ToolId>(["select", "pan", "material-pin"]);
export const DRAWING_TOOLS: ReadonlySet<ToolId> = new Set<ToolId>(TOOL_IDS.filter((tool) => !USABLE_READ_ONLY.has(tool)));

/** Returns whether the tool became active. */
export function switchTool(ctx: CommandContext, tool: ToolId): boolean {
  const state = ctx.state();
  const d = ctx.dictionary();
  const drawing = DRAWING_TOOLS.has(tool);
  if (state.readOnly && drawing) {
    ctx.setStatus(readOnlyText(ctx)!);
    return false;
  }
  if (state.permission && drawing && !canUseTool(tool, state.permission)) {
    ctx.setStatus(tool === "calibrate" && state.permission.canComment ? d.status.calibrateNeedsEditor : d.status.readOnly);
    return false;
  }
  activate(ctx, tool);
  return true;
}

function activate(ctx: CommandContext, tool: ToolId, preset: ArmedPreset | null = null): void {
  ctx.setPreset(preset);
  ctx.tools[tool].reset();
  ctx.setActiveTool(tool);
}

const TEMPLATE_TOOL: Readonly<Record<string, ToolId>> = {
  text: "markup-text",
  cloud: "markup-cloud",
  callout: "markup-callout",
  arrow: "markup-arrow",
  highlight: "markup-highlight",
  oval: "markup-oval",
  polyline: "markup-polyline",
  line: "markup-polyline",
  area: "measure-area",
  measurement: "measure-area",
  length: "measure-length",
  dimension: "measure-length",
  count: "measure-count",
};

export function toolOfTemplate(annotationType: string): ToolId {
  return TEMPLATE_TOOL[annotationType] ?? "markup-rect";
}

function chestRefused(ctx: CommandContext, tool: ToolId): boolean {
  const state = ctx.state();
  if (!state.readOnly && !(state.permission && !canUseTool(tool, state.permission))) return false;
  ctx.setStatus(ctx.dictionary().status.chestNeedsPermission);
  return true;
}

/** The tool chest's onActivate: a symbol is armed on the stamp tool, a template as a preset of its tool. */
export function activateChestTool(ctx: CommandContext, chest: ChestTool): boolean {
  const texts = ctx.dictionary().toolChest;
  if (chest.kind === "symbol") {
    const symbol = symbolById(chest.symbolId);
    if (!symbol || chestRefused(ctx, "symbol-stamp")) return false;
    ctx.setPreset(null);
    ctx.tools["symbol-stamp"].setSymbol(symbol);
    ctx.tools["symbol-stamp"].reset();
    ctx.setActiveTool("symbol-stamp");
    ctx.setStatus(texts.armedSymbol(symbol.name));
    return true;
  }
  return activateTemplate(ctx, chest);
}

function activateTemplate(ctx: CommandContext, chest: TemplateTool): boolean {
  const template = chest.template;
  const tool = toolOfTemplate(template.annotationType);
  if (chestRefused(ctx, tool)) return false;
  const role = ctx.state().role;
  const mayApprove = !role || editorRoleFlags(role).canApprove;
  const preset: ArmedPreset = {
    style: template.style,
    ...(template.reviewStatus && mayApprove && { reviewStatus: template.reviewStatus }),
    ...(template.subject && { subject: template.subject }),
    ...(template.countSubject && { countSubject: template.countSubject }),
  };
  const countSubject = template.countSubject || template.subject;
  if (tool === "measure-count" && countSubject) {
    const stroke = template.style.strokeColor?.toLowerCase();
    const entry = STROKE_PALETTE.find((p) => p.stroke.toLowerCase() === stroke) ?? STROKE_PALETTE[0]!;
    ctx.tools["measure-count"].setSubject(countSubject, entry);
    ctx.panels?.activateCountSubject?.(countSubject, entry);
  }
  activate(ctx, tool, preset);
  ctx.setStatus(ctx.dictionary().toolChest.armedTemplate(chest.name));
  return true;
}

/** The first selected markup in the store becomes a saved tool; the tool chest opens. */
export function saveAsTool(ctx: CommandContext, addMyTool: (markup: Markup) => { name: string }): void {
  const first = [...ctx.state().selection].map((id) => ctx.store.getById(id)).find((m): m is Markup => !!m);
  if (!first) return;
  const tool = addMyTool(first);
  ctx.setStatus(`${ctx.dictionary().toolChest.saved} — ${tool.name}`);
  ctx.panels?.openToolChest?.();
}

/** Something Escape may close, in the order given. */
export interface EscapeTarget {
  open: boolean;
  close(): void;
}

/** The active tool resets; then the first open target closes, or else the selection clears. */
/** Closes the innermost open thing, else clears the selection; says whether there was anything to close. */
export function escape(ctx: CommandContext, activeTool: ToolId, targets: readonly EscapeTarget[]): boolean {
  ctx.tools[activeTool].reset();
  const open = targets.find((t) => t.open);
  if (open) {
    open.close();
    return true;
  }
  const selected = ctx.state().selection.size > 0;
  clearSelection(ctx);
  return selected;
}
