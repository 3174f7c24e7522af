// One line of an RFQ's activity in the user's words: what happened, then the status change
// ("작성중 → 발송") or the supplier it concerns.
import type { RfqActivity, RfqStatus } from "./types";

export interface ActivityTexts {
  activityKind: Record<"created" | "status" | "awarded" | "award" | "quote" | "external" | "other", string>;
}

const KINDS = ["created", "status", "awarded", "award", "quote", "external"] as const;

export function activityLine(activity: RfqActivity, texts: ActivityTexts, statusLabel: Record<RfqStatus, string>): { what: string; detail: string } {
  const kind = (KINDS as readonly string[]).includes(activity.kind) ? (activity.kind as (typeof KINDS)[number]) : "other";
  const word = (value: string | null) => (value && value in statusLabel ? statusLabel[value as RfqStatus] : (value ?? ""));
  const what = texts.activityKind[kind];
  if (kind === "created") return { what, detail: "" };
  if (kind === "status" || kind === "awarded") return { what, detail: [activity.from_val, activity.to_val].filter(Boolean).map(word).join(" → ") };
  return { what, detail: word(activity.to_val ?? activity.from_val) };
}
