// The sheet's people as each surface needs them: pending invitations count for access, not for work.
import type { ShareMember } from "../../markups/collab/ShareInviteDialog";
import type { EditorMember } from "../contract";

export const activeMembers = (members: readonly EditorMember[]): EditorMember[] => members.filter((m) => m.status !== "invited");

/** A pending invitation keeps its id, so the dialog can badge it and hand out its link again. */
export const shareMembers = (members: readonly EditorMember[]): ShareMember[] =>
  members.map((m) => (m.status === "invited" ? { id: m.id, status: "invited", invitationId: m.id } : { id: m.id, status: "active" }));
