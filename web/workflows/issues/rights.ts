// What the signed-in user may do with one issue in the panel. The backend holds its own
// rule and refusals are shown as they come.
import { hasProjectPermission } from "../../core/identity/project-roles";
import type { IssueStatus } from "../status";

export interface IssueRights {
  /** Owner and editor: pins, assignment, deletion, stamps, guest links. */
  readonly editor: boolean;
  /** Owner, editor and reviewer: comments, photos and their phase. */
  readonly comment: boolean;
  /** Editor rights, or the issue's creator or assignee: its fields and watchers. */
  readonly field: boolean;
  canMove(from: IssueStatus, to: IssueStatus): boolean;
}

const RECHECK_DECISIONS: ReadonlySet<IssueStatus> = new Set(["closed", "inProgress", "open"]);

export function issueRights(
  role: string,
  meId: string,
  issue: { readonly created_by: string | null; readonly assignee: string | null } | null,
): IssueRights {
  const editor = hasProjectPermission(role, "uploadSheets");
  const comment = hasProjectPermission(role, "comment");
  const field = editor || (issue !== null && (issue.created_by === meId || issue.assignee === meId));
  return {
    editor,
    comment,
    field,
    canMove: (from, to) => editor || (comment && from === "ready" && RECHECK_DECISIONS.has(to)),
  };
}
