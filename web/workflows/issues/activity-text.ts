// One line of an issue's activity log in the user's language.
import type { Dictionary } from "../../text/dictionary";
import { normalizeIssueStatus } from "../status";
import type { IssueActivity } from "./types";

export function activityText(activity: IssueActivity, text: Dictionary["issues"]): string {
  const label = (status: string | null) => text.status[normalizeIssueStatus(status)];
  switch (activity.kind) {
    case "created":
      return text.activity.created;
    case "status":
      return text.activity.status(label(activity.from_val), label(activity.to_val));
    case "assignee":
      return activity.to_val ? text.activity.assignee : text.activity.assigneeCleared;
    case "due":
      return text.activity.due;
    case "recheckFail": {
      const round = Number.parseInt(activity.to_val ?? "", 10);
      return text.activity.recheckRound(Number.isFinite(round) ? round : 0);
    }
    case "reopened":
      return text.activity.reopened;
    default:
      return activity.kind;
  }
}

/** "2025-03-05 14:20" from an ISO time. */
export const activityTime = (iso: string): string => iso.slice(0, 16).replace("T", " ");
