// One line of an RFI's activity log in the user's language.
import type { Dictionary } from "../../text/dictionary";
import { recordActivityText } from "../records/activity";
import { normalizeRfiStatus } from "../status";
import type { RfiActivity } from "./types";

export function rfiActivityText(entry: RfiActivity, text: Dictionary["rfi"], nameOf: (id: string | null) => string): string {
  return recordActivityText(entry, text, (status) => text.status[normalizeRfiStatus(status)], nameOf, {
    answered: () => text.activity.answered,
  });
}
