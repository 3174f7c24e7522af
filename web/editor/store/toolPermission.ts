export interface ToolPermission {
  canEdit: boolean;
  canComment: boolean;
}

/** Calibrating changes what every measurement means, so it needs edit rights; drawing needs comment rights. */
export function canUseTool(toolId: string, permission: ToolPermission): boolean {
  return toolId === "calibrate" ? permission.canEdit : permission.canComment;
}
