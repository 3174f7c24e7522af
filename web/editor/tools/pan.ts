import type { EditorTool } from "./types";

/** The canvas pans while this tool is active; the tool itself handles nothing. */
export function createPanTool(): EditorTool {
  return { name: "pan", cursor: "grab", reset() {} };
}
