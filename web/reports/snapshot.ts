// The data a project report keeps: gathered once when the report is made, read by its PDF and
// by the reports tab. Period snapshots cover weekly and monthly reports; the final snapshot
// adds the chapters chosen and the project's whole record.

export interface DailyLogDay {
  date: string;
  weather: string | null;
  workforce: number;
  workToday: string;
}

export interface IssueHighlight {
  number: number;
  title: string;
  priority: string | null;
  due: string | null;
}

export interface PeriodSnapshot {
  version: 1;
  generated_at: string;
  /** The chapters to print; every one when absent. */
  sections?: readonly string[];
  dailyLogs?: { count: number; workforceTotal: number; days: DailyLogDay[]; evidence: string[] };
  issues?: { newCount: number; closedCount: number; openCount: number; highlights: IssueHighlight[]; evidence: string[]; all?: FinalIssue[] };
  rfis?: { newCount: number; answeredCount: number; openCount: number; overdue: { number: number; subject: string; due: string | null }[]; evidence: string[]; all?: FinalRfi[] };
  meetings?: { count: number; list: { title: string; held_at: string }[]; decisions: { title: string }[]; evidence: string[] };
}

export interface FinalIssue {
  number: number;
  title: string;
  status: string;
  priority: string | null;
  due: string | null;
}

export interface FinalRfi {
  number: number;
  subject: string;
  status: string;
  due: string | null;
}

export interface ProjectDetails {
  name: string;
  site?: string | null;
  client?: string | null;
  code?: string | null;
}

export interface FinalSnapshot extends PeriodSnapshot {
  sections: readonly string[];
  project?: ProjectDetails;
  sheets?: { count: number; list: { code: string | null; name: string; scale: string | null; set: string | null }[]; evidence: string[] };
  submittals?: { count: number; list: { number: number | string; title: string; type: string | null; status: string; due: string | null }[]; evidence: string[] };
  markups?: { count: number; bySheet: { code: string | null; name: string; count: number; reviewed: number }[]; evidence: string[] };
  decisionsLedger?: {
    count: number;
    list: { title: string; decided: string; sourceMeeting: string | null; sourceHeldAt: string | null; sourceQuote: string | null }[];
    evidence: string[];
  };
}

/** Whether a snapshot prints a chapter: every chapter when it names none. */
export const includesSection = (data: PeriodSnapshot, name: string): boolean => !data.sections || data.sections.includes(name);
