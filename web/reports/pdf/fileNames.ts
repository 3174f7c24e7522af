// The reports' download names.
import { formatLocalDate } from "../../core/local-date";

/** Today in UTC as YYYY-MM-DD: the takeoff difference names its file by the UTC day. */
export const utcDate = (now: Date = new Date()): string => now.toISOString().slice(0, 10);

const dateDigits = (date: string): string => date.replace(/[^0-9-]/g, "");

/** Weekly and monthly reports alike. */
export const periodReportFileName = (start: string, end: string): string => `weekly-report_${dateDigits(start)}_${dateDigits(end)}.pdf`;
export const finalReportFileName = (end: string): string => `final-report_${dateDigits(end)}.pdf`;
export const templateReportFileName = (end: string, ext: "pdf" | "docx" = "pdf"): string => `template-report_${dateDigits(end)}.${ext}`;
/** Named by the user's local day, the day the report says it was made. */
export const projectStatusReportFileName = (now: Date = new Date()): string => `project-status-report-${formatLocalDate(now)}.pdf`;
/** The form reports: the dictionary's title, "_" and the form's date. */
export const formReportFileName = (title: string, date: string): string => `${title}_${date}.pdf`;
