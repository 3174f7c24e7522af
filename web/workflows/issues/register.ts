// The issue register: the rows on screen as CSV, shared by the issues tab and the editor's
// issue panel.
import { csvText, downloadCsv } from "../../core/csv";
import { dictionaryFor } from "../../text/dictionary";
import { formatLocalDate, registerDate } from "../status";
import type { Issue } from "./types";

export const REGISTER_COLUMNS = [
  "number",
  "sheet",
  "title",
  "status",
  "priority",
  "severity",
  "assignee",
  "due",
  "creator",
  "created",
  "description",
] as const;

export interface IssueRegisterLabels {
  readonly headers: readonly string[];
  readonly status: (status: string) => string;
  readonly priority: (priority: string) => string;
  /** "—" for a missing severity. */
  readonly severity: (severity: string | null) => string;
  readonly sheetOf: (issue: Issue) => string;
  /** Empty for a missing assignee is the caller's choice; the creator is always named. */
  readonly nameOf: (userId: string | null) => string;
}

type Lookup = Readonly<Record<string, string>>;
const pick = (table: Lookup, key: string | null | undefined, fallback: string) =>
  key && Object.hasOwn(table, key) ? table[key]! : fallback;

/** The labels of one language; sheet and name rules come from the screen. */
export function issueRegisterLabels(
  lang: unknown,
  sheetOf: (issue: Issue) => string,
  nameOf: (userId: string | null) => string,
): IssueRegisterLabels {
  const text = dictionaryFor(lang).issues;
  return {
    headers: REGISTER_COLUMNS.map((column) => text.columns[column]),
    status: (status) => pick(text.status, status, text.status.open),
    priority: (priority) => pick(text.priority, priority, text.priority.normal),
    severity: (severity) => pick(text.severity, severity, "—"),
    sheetOf,
    nameOf,
  };
}

export function buildIssueRegisterCsv(issues: readonly Issue[], labels: IssueRegisterLabels): string {
  const rows = issues.map((issue) => [
    String(issue.number),
    labels.sheetOf(issue),
    issue.title,
    labels.status(issue.status),
    labels.priority(issue.priority),
    labels.severity(issue.severity),
    issue.assignee ? labels.nameOf(issue.assignee) : "",
    registerDate(issue.due_date),
    labels.nameOf(issue.created_by),
    registerDate(issue.created_at),
    issue.description ?? "",
  ]);
  return csvText([labels.headers, ...rows]);
}

export function issueRegisterFileName(date: Date = new Date()): string {
  return `검측목록_${formatLocalDate(date).replace(/-/g, "")}.csv`;
}

export function downloadIssueRegister(issues: readonly Issue[], labels: IssueRegisterLabels, date = new Date()): void {
  downloadCsv(buildIssueRegisterCsv(issues, labels), issueRegisterFileName(date));
}
