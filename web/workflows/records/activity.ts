// One line of a record's activity log in the user's language: the kinds every family writes,
// then the family's own kinds, else the kind as stored.
import type { RecordActivity } from "./types";

export interface ActivityTexts {
  readonly unassigned: string;
  readonly activity: {
    readonly created: string;
    readonly status: string;
    readonly ball: string;
    readonly due: string;
    readonly reopened: string;
    readonly voided: string;
  };
}

export function recordActivityText(
  entry: RecordActivity,
  text: ActivityTexts,
  statusLabel: (status: string) => string,
  nameOf: (id: string | null) => string,
  ownKinds: Readonly<Record<string, (entry: RecordActivity) => string>> = {},
): string {
  const { activity } = text;
  switch (entry.kind) {
    case "created":
      return activity.created;
    case "status":
      return entry.from_val && entry.to_val
        ? `${activity.status}: ${statusLabel(entry.from_val)} → ${statusLabel(entry.to_val)}`
        : activity.status;
    case "ball":
      return `${activity.ball}: ${entry.to_val ? nameOf(entry.to_val) : text.unassigned}`;
    case "due":
      return activity.due;
    case "reopened":
      return activity.reopened;
    case "voided":
      return activity.voided;
  }
  return Object.hasOwn(ownKinds, entry.kind) ? ownKinds[entry.kind]!(entry) : entry.kind;
}
