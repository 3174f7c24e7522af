// What the overview cards count: open and overdue issues, RFIs and meeting tasks against the
// user's local day, the meetings held, and the newest submitted daily log, each list read whole.
import type { SupabaseClient } from "@supabase/supabase-js";
import { readAllPages } from "../../core/backend/pages";
import { formatLocalDate } from "../../core/local-date";

export interface DueRow {
  status: string;
  due_date: string | null;
}

export interface OpenCount {
  open: number;
  overdue: number;
}

export interface OverviewCounts {
  issues: OpenCount;
  rfis: OpenCount;
  tasks: OpenCount;
  /** How many meetings the project has, and the day of the latest. */
  meetings: { total: number; lastHeld: string | null };
  /** The date of the newest submitted daily log. */
  lastDailyLog: string | null;
  /** The newest report's status and the end of its period. */
  lastReport: { status: "draft" | "in_review" | "published"; periodEnd: string | null } | null;
}

export const issueIsOpen = (status: string): boolean => status !== "closed";
export const rfiIsOpen = (status: string): boolean => status === "open" || status === "inReview";
export const taskIsOpen = (status: string): boolean => status === "open";

/** The number of meetings and the greatest day one was held. */
export function meetingsHeld(rows: readonly { held_at: string }[]): OverviewCounts["meetings"] {
  const days = rows.map((row) => row.held_at.slice(0, 10)).sort();
  return { total: rows.length, lastHeld: days.at(-1) ?? null };
}

/** Open rows, and those of them due before `today` (YYYY-MM-DD). */
export function countOpen(rows: readonly DueRow[], isOpen: (status: string) => boolean, today: string): OpenCount {
  const open = rows.filter((r) => isOpen(r.status));
  return { open: open.length, overdue: open.filter((r) => r.due_date !== null && r.due_date.slice(0, 10) < today).length };
}

export async function loadOverviewCounts(client: SupabaseClient, projectId: string, now: Date = new Date()): Promise<OverviewCounts> {
  const dueRows = (table: string) =>
    readAllPages<DueRow>((from, to) => client.from(table).select("status, due_date").eq("project_id", projectId).order("id").range(from, to));
  const [issues, rfis, tasks, meetings, lastLog, lastReport] = await Promise.all([
    dueRows("issues"),
    dueRows("rfis"),
    dueRows("meeting_tasks"),
    readAllPages<{ held_at: string }>((from, to) => client.from("meetings").select("held_at").eq("project_id", projectId).order("id").range(from, to)),
    client.from("daily_logs").select("log_date").eq("project_id", projectId).eq("status", "submitted").order("log_date", { ascending: false }).limit(1),
    client
      .from("project_reports")
      .select("status, period_end")
      .eq("project_id", projectId)
      .order("period_start", { ascending: false, nullsFirst: false })
      .order("created_at", { ascending: false })
      .limit(1),
  ]);
  if (lastLog.error) throw new Error(lastLog.error.message);
  if (lastReport.error) throw new Error(lastReport.error.message);
  const report = lastReport.data?.[0] as { status: "draft" | "in_review" | "published"; period_end: string | null } | undefined;
  const today = formatLocalDate(now);
  return {
    issues: countOpen(issues, issueIsOpen, today),
    rfis: countOpen(rfis, rfiIsOpen, today),
    tasks: countOpen(tasks, taskIsOpen, today),
    meetings: meetingsHeld(meetings),
    lastDailyLog: (lastLog.data?.[0] as { log_date?: string } | undefined)?.log_date ?? null,
    lastReport: report ? { status: report.status, periodEnd: report.period_end } : null,
  };
}
