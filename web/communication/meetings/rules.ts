// The meetings board's pure rules: which action items are overdue or unassigned and in what
// order, how a sheet hint finds its sheet, and the texts an accepted proposal carries.
import { formatLocalDate } from "../../core/local-date";

export const MINUTES_LIMIT = 200_000;

export interface TaskRow {
  id: string;
  title: string;
  assignee: string | null;
  assignee_hint: string | null;
  due_date: string | null;
  status: "open" | "done";
  created_at: string;
}

// "Today" is the reader's calendar day: the UTC date is yesterday in Korea until 09:00.
export const todayLocal = (now: Date = new Date()): string => formatLocalDate(now);

export const isTaskOverdue = (task: TaskRow, today: string): boolean =>
  task.status !== "done" && !!task.due_date && task.due_date < today;

export const isTaskUnassigned = (task: TaskRow): boolean => !task.assignee && !(task.assignee_hint ?? "").trim();

/** Open items, overdue first, then by due date (none last), then by age. */
export function openTasksInOrder<T extends TaskRow>(tasks: readonly T[], today: string): T[] {
  return tasks
    .filter((t) => t.status === "open")
    .sort(
      (a, b) =>
        Number(isTaskOverdue(b, today)) - Number(isTaskOverdue(a, today)) ||
        (a.due_date ?? "9999-12-31").localeCompare(b.due_date ?? "9999-12-31") ||
        a.created_at.localeCompare(b.created_at),
    );
}

const sheetKey = (text: string) => text.toUpperCase().replace(/[\s-]/g, "");

/** The sheet whose code the minutes named, compared without case, spaces or hyphens. */
export function sheetForHint<S extends { code: string }>(sheets: readonly S[], hint: string | null | undefined): S | null {
  if (!hint || !sheetKey(hint)) return null;
  return sheets.find((s) => sheetKey(s.code) === sheetKey(hint)) ?? null;
}

/** A due hint the server accepts: an ISO date, else nothing. */
export const isoDueHint = (hint: string | null | undefined): string | null =>
  hint && /^\d{4}-\d{2}-\d{2}$/.test(hint) && !Number.isNaN(Date.parse(hint)) ? hint : null;

export const quoteLine = (quote: string | null | undefined): string => (quote?.trim() ? `회의록 발췌: "${quote.trim()}"` : "");

export const meetingSourceLine = (title: string, heldAt: string): string => `출처 회의: ${title} (${heldAt})`;

export const joinParagraphs = (...parts: (string | null | undefined)[]): string =>
  parts.filter((p): p is string => !!p && p.trim() !== "").join("\n\n");

export const decisionKey = (meetingId: string, title: string): string => `meeting-decision:${meetingId}:${title.trim()}`;
