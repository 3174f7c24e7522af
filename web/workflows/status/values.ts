// Small date, number and text functions the workflow screens share.
import { workflowDoneStatuses } from "./statuses";
import { normalizeIssueStatus } from "./statuses";
import { formatLocalDate } from "../../core/local-date";
import { ApiError, apiErrorMessage, isStaleWrite } from "../../core/diag/api-error";
import type { Lang } from "../../text/language";
import { translatorFor } from "../../text/translator";

export { formatLocalDate };

/** A register's date cell: a YYYY-MM-DD text is kept as it is (parsing it would read
 *  midnight UTC, the day before west of Greenwich); another time becomes its local date;
 *  an unparsable text stays as it is. */
export function registerDate(value: string | null | undefined): string {
  if (!value) return "";
  if (/^\d{4}-\d{2}-\d{2}$/.test(value)) return value;
  const time = new Date(value);
  return Number.isNaN(time.getTime()) ? value : formatLocalDate(time);
}

// Stored due dates are YYYY-MM-DD texts or times; a text's first ten characters are the day.
function dayOf(value: string): string {
  return /^\d{4}-\d{2}-\d{2}/.test(value) ? value.slice(0, 10) : formatLocalDate(new Date(value));
}

export function isIssueOverdue(
  issue: { readonly due_date?: string | null; readonly status: unknown },
  today: string = formatLocalDate(),
): boolean {
  return Boolean(issue.due_date) && normalizeIssueStatus(issue.status) !== "closed" && dayOf(issue.due_date!) < today;
}

export function isWorkflowOverdue(
  due: string | null | undefined,
  kind: keyof typeof workflowDoneStatuses,
  status: string,
  today: string = formatLocalDate(),
): boolean {
  if (!due || workflowDoneStatuses[kind].has(status)) return false;
  return dayOf(due) < today;
}

export function textMatches(haystack: string | null | undefined, query: string): boolean {
  const needle = query.trim().toLowerCase();
  return needle === "" || (haystack ?? "").toLowerCase().includes(needle);
}

const toNumber = (value: unknown): number | null =>
  typeof value === "number" ? (Number.isFinite(value) ? value : null) : null;

export function formatGroupedInteger(value: number | null | undefined): string {
  const number = toNumber(value);
  if (number === null) return "";
  return Math.trunc(number).toString().replace(/\B(?=(\d{3})+(?!\d))/g, ",");
}

export function formatDaysDelta(value: number | null | undefined): string {
  const number = toNumber(value);
  if (number === null) return "";
  const whole = Math.trunc(number) || 0;
  return whole > 0 ? `+${whole}` : String(whole);
}

export function parseLooseNumber(text: string): number | null {
  const cleaned = text.replace(/,/g, "").trim();
  if (cleaned === "" || cleaned === "-" || cleaned === "+") return null;
  const number = Number(cleaned);
  return Number.isFinite(number) ? number : null;
}

export function countEntryPhotos(entries: readonly { readonly photos?: readonly unknown[] | null }[]): number {
  return entries.reduce((sum, entry) => sum + (entry.photos?.length ?? 0), 0);
}

export function issuePhotoTally(photos: readonly { readonly phase?: string | null }[]): {
  total: number;
  before: number;
  after: number;
} {
  return {
    total: photos.length,
    before: photos.filter((photo) => photo.phase === "before").length,
    after: photos.filter((photo) => photo.phase === "after").length,
  };
}

export function rfiEvidenceCount(rfi: { readonly answer?: string | null }, attachmentCount: number): number {
  return attachmentCount + (rfi.answer?.trim() ? 1 : 0);
}

export function highestAttachmentVersion(attachments: readonly { readonly version: number }[]): number | null {
  return attachments.length === 0 ? null : Math.max(...attachments.map((a) => a.version));
}

/** The page's language as the preferences mirror it onto the root element. */
function pageLang(): Lang {
  return typeof document !== "undefined" && document.documentElement.lang === "en" ? "en" : "ko";
}

/** A failure as the user should read it: coded failures and lost races in the dictionary's
 *  words, anything else with the backend's own message. */
export function errorText(error: unknown, lang: Lang = pageLang()): string {
  if (error instanceof ApiError || isStaleWrite(error)) return apiErrorMessage(error, translatorFor(lang));
  if (error instanceof Error) return error.message;
  if (error && typeof error === "object" && typeof (error as { message?: unknown }).message === "string") {
    return (error as { message: string }).message;
  }
  return String(error);
}
