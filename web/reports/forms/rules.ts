// What the form screens decide without the backend: who may write, why a form is read-only,
// how its author is named, and the order of the home panel's drafts.
import { hasProjectPermission } from "../../core/identity/project-roles";
import { formatLocalDate } from "../../core/local-date";
import type { FormStatus } from "./types";

export const canWriteForms = (role: string | null | undefined): boolean => hasProjectPermission(role, "uploadSheets");

export type ReadOnlyReason = "noWrite" | "submitted" | "other" | null;

/** Why the dialog is read-only: a submitted form, someone else's, or no right to write. */
export function readOnlyReason(form: { status: FormStatus; author: string | null } | null, canWrite: boolean, meId: string): ReadOnlyReason {
  if (form?.status === "submitted") return "submitted";
  if (form && form.author !== meId) return "other";
  return canWrite ? null : "noWrite";
}

type Members = readonly { readonly id: string; readonly name: string }[];

/** The author as printed on a form: the member's name, else the id's first 8 characters. */
export function printedAuthorName(author: string | null, members: Members): string {
  if (!author) return "";
  return members.find((m) => m.id === author)?.name || author.slice(0, 8);
}

/** The author in lists and bars: "나" for the current user, else as printed. */
export function authorName(author: string | null, meId: string, members: Members, me: string): string {
  return author !== null && author === meId ? me : printedAuthorName(author, members);
}

export interface DraftFormItem {
  projectId: string;
  projectName: string;
  kind: "dailylog" | "inspection";
  id: string;
  date: string;
  label: string;
  stale: boolean;
}

/** Stale first, then by date, daily logs before inspections, then by id. */
export function sortDraftForms(items: readonly DraftFormItem[]): DraftFormItem[] {
  return [...items].sort(
    (a, b) =>
      Number(b.stale) - Number(a.stale) ||
      a.date.localeCompare(b.date) ||
      (a.kind === b.kind ? 0 : a.kind === "dailylog" ? -1 : 1) ||
      a.id.localeCompare(b.id),
  );
}

/** A draft is late once its date is before the user's local today. */
export const isStaleDate = (date: string, now: Date = new Date()): boolean => date < formatLocalDate(now);

/** The date a new form starts with: the user's local today (the UTC date is yesterday before 09:00 in Korea). */
export const newFormDate = (now: Date = new Date()): string => formatLocalDate(now);
