// How a meeting's proposals are listed and labelled, and what the issue dialog suggests.
import { formatLocalDate } from "../../core/local-date";
import type { MeetingProposal } from "./service";

type Kind = MeetingProposal["kind"];

export const ANALYSIS_BADGE = { pending: "statusPending", analyzed: "statusAnalyzed", failed: "statusFailed" } as const;
export const KIND_LABEL = { decision: "kindDecision", issue: "kindIssue", rfi: "kindRfi", task: "kindTask" } as const satisfies Record<Kind, string>;
export const ACCEPT_LABEL = { decision: "acceptDecision", issue: "kindIssueAccept", rfi: "acceptRfi", task: "kindTaskAccept" } as const satisfies Record<Kind, string>;
export const ACCEPTED_LABEL = { decision: "acceptedAsDecision", issue: "acceptedAsIssue", rfi: "acceptedAsRfi", task: "acceptedAsTask" } as const satisfies Record<Kind, string>;
export const ACCEPT_OK = { decision: "acceptOkDecision", issue: "acceptOkIssue", rfi: "acceptOkRfi", task: "acceptOkTask" } as const satisfies Record<Kind, string>;

const isKind = (value: string | null): value is Kind => value === "decision" || value === "issue" || value === "rfi" || value === "task";

/** The state badge's key: proposed, dismissed, or accepted as the created object's kind. */
export function proposalStateKey(p: MeetingProposal): "proposedBy" | "dismissed" | (typeof ACCEPTED_LABEL)[Kind] {
  if (p.status === "proposed") return "proposedBy";
  if (p.status === "dismissed") return "dismissed";
  return ACCEPTED_LABEL[isKind(p.created_object_kind) ? p.created_object_kind : p.kind];
}

/** Open proposals first, each group in its stored order. */
export const proposalsInOrder = (proposals: readonly MeetingProposal[]): MeetingProposal[] => [
  ...proposals.filter((p) => p.status === "proposed"),
  ...proposals.filter((p) => p.status !== "proposed"),
];

/** A sheet revised after the meeting: a later version created after the meeting's day (the reader's calendar). */
export const revisedAfterMeeting = (sheet: { versionNo: number; createdAtIso: string | null }, heldAt: string): boolean =>
  sheet.versionNo > 1 && !!sheet.createdAtIso && formatLocalDate(new Date(sheet.createdAtIso)) > heldAt;
