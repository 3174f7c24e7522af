// What a project role may do on a sheet in the editor. The backend's editor_role_allows holds
// the same table; change both together.
import type { ProjectRole } from "../core/identity/project-roles";

export interface EditorRoleFlags {
  canEdit: boolean;
  canComment: boolean;
  canApprove: boolean;
  canManage: boolean;
  badge: "info" | "success" | "ai" | "default";
}

export const EDITOR_ROLE_FLAGS: Readonly<Record<ProjectRole, Readonly<EditorRoleFlags>>> = Object.freeze({
  owner: { canEdit: true, canComment: true, canApprove: true, canManage: true, badge: "info" },
  editor: { canEdit: true, canComment: true, canApprove: false, canManage: false, badge: "success" },
  reviewer: { canEdit: false, canComment: true, canApprove: true, canManage: false, badge: "ai" },
  viewer: { canEdit: false, canComment: false, canApprove: false, canManage: false, badge: "default" },
});

/** The flags of a role; a session without a known role is a viewer. */
export function editorRoleFlags(role: string | null | undefined): Readonly<EditorRoleFlags> {
  return Object.prototype.hasOwnProperty.call(EDITOR_ROLE_FLAGS, role ?? "")
    ? EDITOR_ROLE_FLAGS[role as ProjectRole]
    : EDITOR_ROLE_FLAGS.viewer;
}
