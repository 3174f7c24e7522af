// Switching the active tool, with the read-only and role rules.
import { TOOL_IDS, type ToolId } from "../tools/types";
import { canUseTool } from "../store/toolPermission";
import type { CommandContext } from "./context";

/** Read-only mode refuses every tool but these. */
const USABLE_READ_ONLY: ReadonlySet<ToolId> = new Set<ToolId>(["select", "pan", "material-pin"]);
export const DRAWING_TOOLS: ReadonlySet<ToolId> = new Set<ToolId>(TOOL_IDS.filter((tool) => !USABLE_READ_ONLY.has(tool)));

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
