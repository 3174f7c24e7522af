// Everything the issues tab reads for one project. Only the issue list's failure is shown;
// the others fall back to empty.
import type { SupabaseClient } from "@supabase/supabase-js";
import { diagWarn } from "../../core/diag/log";
import { listSheetVersions, type SheetVersion } from "../records/sheet-index";
import { RECORD_SOURCES, type RfiRecord, type SubmittalRecord } from "../record-sources";
import { errorText } from "../status";
import { countIssuePhotosByIssue, listIssues, listIssueStamps } from "./service";
import type { Issue, IssueStamp } from "./types";

export interface IssuesTabData {
  issues: Issue[];
  error: string | null;
  tallies: ReadonlyMap<string, { total: number; before: number; after: number }>;
  rfis: RfiRecord[];
  submittals: SubmittalRecord[];
  stamps: IssueStamp[];
  /** Every version of the project's drawings, to find a chain's current sheet. */
  versions: SheetVersion[];
}

const quietly = <T>(read: Promise<T> | undefined, fallback: T): Promise<T> => (read ?? Promise.resolve(fallback)).catch(() => fallback);

export async function loadIssuesTab(client: SupabaseClient | null, projectId: string, loadError: string): Promise<IssuesTabData> {
  const tallies = countIssuePhotosByIssue(client, projectId).catch((error) => {
    diagWarn("issuesApi", "사진 수 조회 실패", errorText(error));
    return new Map();
  });
  const issues = listIssues(client, projectId).then(
    (rows) => ({ rows, error: null }),
    (error) => ({ rows: [] as Issue[], error: errorText(error) || loadError }),
  );
  const versions = listSheetVersions(client, projectId);
  const [issueAnswer, photoTallies, rfis, submittals, stamps, sheetVersions] = await Promise.all([
    issues,
    tallies,
    quietly(RECORD_SOURCES.rfi?.listForProject(client, projectId), []),
    quietly(RECORD_SOURCES.submittal?.listForProject(client, projectId), []),
    quietly(listIssueStamps(client, projectId), []),
    quietly(versions, []),
  ]);
  return {
    issues: issueAnswer.rows,
    error: issueAnswer.error,
    tallies: photoTallies,
    rfis,
    submittals,
    stamps,
    versions: sheetVersions,
  };
}
