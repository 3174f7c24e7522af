// The issue screens' PDFs: the issue list (with its pinned sheets where the caller has them)
// and the project status report over issues, RFIs and submittals.
import type { SupabaseClient } from "@supabase/supabase-js";
import type { Dictionary } from "../text/dictionary";
import { listIssues } from "../workflows/issues/service";
import type { Issue } from "../workflows/issues/types";
import { issueRegisterFileName } from "../workflows/issues/register";
import { listRfis } from "../workflows/rfis/service";
import {
  issueStatusColor,
  normalizeIssueStatus,
  normalizePriority,
  normalizeRfiStatus,
  normalizeSubmittalStatus,
  normalizeSubmittalType,
  registerDate,
} from "../workflows/status";
import { listSubmittals } from "../workflows/submittals/service";
import { downloadPdf } from "./forms/formPdf";
import { projectStatusReportFileName } from "./pdf/fileNames";
import { REPORT_FONT_URL } from "./pdf/font";
import { buildIssueListPdf, type IssueListSheet } from "./pdf/issueList";
import { buildProjectStatusPdf } from "./pdf/projectStatus";

export interface IssueListNames {
  sheetLabel: (issue: Issue) => string;
  personName: (userId: string) => string;
}

export async function downloadIssueListPdf(
  issues: readonly Issue[],
  dictionary: Dictionary,
  names: IssueListNames,
  sheets: readonly IssueListSheet[] = [],
): Promise<void> {
  const text = dictionary.issues;
  const status = (issue: Issue) => normalizeIssueStatus(issue.status);
  const bytes = await buildIssueListPdf({
    issues: issues.map((issue) => ({
      number: issue.number,
      title: issue.title,
      statusLabel: text.status[status(issue)],
      priorityLabel: text.priority[normalizePriority(issue.priority)],
      assigneeName: issue.assignee ? names.personName(issue.assignee) : "",
      due: registerDate(issue.due_date),
      created: registerDate(issue.created_at),
      pinX: issue.pin_x,
      pinY: issue.pin_y,
      pageIndex: issue.page_index,
      chainId: issue.chain_id,
      sheetLabel: names.sheetLabel(issue),
      color: issueStatusColor(status(issue)),
    })),
    sheets,
    labels: { ...text.report, pinPageHeading: text.report.pinPage, columns: text.columns },
    fontUrl: REPORT_FONT_URL,
  });
  downloadPdf(bytes, issueRegisterFileName().replace(/\.csv$/, ".pdf"));
}

export async function downloadProjectStatusPdf(client: SupabaseClient | null, project: { id: string; name: string }, dictionary: Dictionary): Promise<void> {
  const [issues, rfis, submittals] = await Promise.all([listIssues(client, project.id), listRfis(client, project.id), listSubmittals(client, project.id)]);
  const { issues: it, rfi, submittal } = dictionary;
  const bytes = await buildProjectStatusPdf({
    projectName: project.name,
    issues: issues.map((i) => ({ number: i.number, title: i.title, statusLabel: it.status[normalizeIssueStatus(i.status)], priorityLabel: it.priority[normalizePriority(i.priority)] })),
    rfis: rfis.map((r) => ({ number: r.number, subject: r.subject, statusLabel: rfi.status[normalizeRfiStatus(r.status)], priorityLabel: rfi.priority[normalizePriority(r.priority)] })),
    submittals: submittals.map((s) => ({
      number: s.number,
      title: s.title,
      typeLabel: submittal.type[normalizeSubmittalType(s.submittal_type)],
      statusLabel: submittal.status[normalizeSubmittalStatus(s.status)],
    })),
    labels: it.statusReport,
    fontUrl: REPORT_FONT_URL,
  });
  downloadPdf(bytes, projectStatusReportFileName());
}
