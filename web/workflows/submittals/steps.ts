// Which status buttons a submittal's drawer offers, and its activity lines.
import type { Dictionary } from "../../text/dictionary";
import { normalizeSubmittalStatus, submittalNextStatuses, type SubmittalStatus } from "../status";
import type { SubmittalActivity } from "./types";

export interface SubmittalStep {
  readonly to: SubmittalStatus;
  /** The resubmission button ("재제출") rather than the status label. */
  readonly resubmit: boolean;
}

/**
 * Managers get every next status; in "revise" collaborators and the creator also get the
 * resubmission, unless the manager's buttons already offer it.
 */
export function submittalSteps(status: string, canManage: boolean, canResubmit: boolean): SubmittalStep[] {
  const normal = normalizeSubmittalStatus(status);
  const steps: SubmittalStep[] = canManage ? submittalNextStatuses(normal).map((to) => ({ to, resubmit: false })) : [];
  if (normal === "revise" && canResubmit && !steps.some((step) => step.to === "open")) steps.push({ to: "open", resubmit: true });
  return steps;
}

export function submittalActivityText(
  entry: SubmittalActivity,
  text: Dictionary["submittal"],
  nameOf: (id: string | null) => string,
): string {
  const label = (status: string) => text.status[normalizeSubmittalStatus(status)];
  const withValue = (head: string, value: string | null) => (value ? `${head}: ${value}` : head);
  const disposition = (value: string | null) =>
    value && Object.hasOwn(text.disposition, value) ? text.disposition[value as keyof typeof text.disposition] : value;
  switch (entry.kind) {
    case "created":
      return text.activity.created;
    case "status":
      return entry.from_val && entry.to_val ? text.activity.status(label(entry.from_val), label(entry.to_val)) : text.activity.statusBare;
    case "ball":
      return `${text.activity.ball}: ${entry.to_val ? nameOf(entry.to_val) : text.unassigned}`;
    case "reviewer":
      return withValue(text.activity.reviewer, entry.to_val ? nameOf(entry.to_val) : null);
    case "review":
      return withValue(text.activity.review, disposition(entry.to_val));
    case "disposition":
      return withValue(text.activity.disposition, disposition(entry.to_val));
    case "revised":
      return text.activity.revised;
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
