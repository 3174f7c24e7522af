// Switching the active tool, with the read-only and role rules.
import type { ToolId } from "../tools/types";
import { canUseTool } from "../store/toolPermission";
import type { CommandContext } from "./context";

/** The tools read-only mode refuses; select, pan and material-pin stay usable. */
export const DRAWING_TOOLS: ReadonlySet<ToolId> = new Set<ToolId>([
  "calibrate",
  "measure-area",
  "measure-length",
  "measure-count",
  "dynamic-fill",
  "markup-rect",
  "markup-text",
  "markup-cloud",
  "markup-callout",
  "markup-arrow",
  "markup-highlight",
  "markup-oval",
  "markup-polyline",
  "ai-measure",
  "symbol-stamp",
]);

/** Returns whether the tool became active. */
export function switchTool(ctx: CommandContext, tool: ToolId): boolean {
  const state = ctx.state();
  const d = ctx.dictionary();
  const drawing = DRAWING_TOOLS.has(tool);
  if (state.readOnly && drawing) {
    ctx.setStatus(d.version.readonlyBadge);
    return false;
  }
  if (state.permission && drawing && !canUseTool(tool, state.permission)) {
    ctx.setStatus(tool === "calibrate" && state.permission.canComment ? d.status.calibrateNeedsEditor : d.status.readOnly);
    return false;
  }
  ctx.setPreset(null);
  ctx.tools[tool].reset();
  ctx.setActiveTool(tool);
  return true;
}
