// Which status buttons a submittal's drawer offers, and its activity lines.
import type { Dictionary } from "../../text/dictionary";
import { recordActivityText } from "../records/activity";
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
  const withValue = (head: string, value: string | null) => (value ? `${head}: ${value}` : head);
  const disposition = (value: string | null) =>
    value && Object.hasOwn(text.disposition, value) ? text.disposition[value as keyof typeof text.disposition] : value;
  return recordActivityText(entry, text, (status) => text.status[normalizeSubmittalStatus(status)], nameOf, {
    reviewer: ({ to_val }) => withValue(text.activity.reviewer, to_val ? nameOf(to_val) : null),
    review: ({ to_val }) => withValue(text.activity.review, disposition(to_val)),
    disposition: ({ to_val }) => withValue(text.activity.disposition, disposition(to_val)),
    revised: () => text.activity.revised,
  });
}
