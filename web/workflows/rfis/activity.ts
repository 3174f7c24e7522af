// One line of an RFI's activity log in the user's language.
import type { Dictionary } from "../../text/dictionary";
import { normalizeRfiStatus } from "../status";
import type { RfiActivity } from "./types";

export function rfiActivityText(entry: RfiActivity, text: Dictionary["rfi"], nameOf: (id: string | null) => string): string {
  const label = (status: string) => text.status[normalizeRfiStatus(status)];
  switch (entry.kind) {
    case "created":
      return text.activity.created;
    case "status":
      return entry.from_val && entry.to_val ? text.activity.status(label(entry.from_val), label(entry.to_val)) : text.activity.statusBare;
    case "ball":
      return `${text.activity.ball}: ${entry.to_val ? nameOf(entry.to_val) : text.unassigned}`;
    case "answered":
      return text.activity.answered;
    case "due":
      return text.activity.due;
    case "reopened":
      return text.activity.reopened;
    case "voided":
      return text.activity.voided;
    default:
      return entry.kind;
  }
}
