import type { IssueStatus, Priority } from "../status";

/** A row of `issues`; the server owns number, status, rounds, creator, times and the chain. */
export interface Issue {
  readonly id: string;
  readonly project_id: string;
  readonly number: number;
  readonly title: string;
  readonly description: string | null;
  readonly status: string;
  readonly priority: string;
  readonly severity: string | null;
  readonly assignee: string | null;
  readonly due_date: string | null;
  readonly created_by: string | null;
  readonly created_at: string;
  readonly updated_at: string;
  readonly chain_id: string;
  readonly sheet_id: string;
  readonly page_index: number;
  readonly pin_x: number;
  readonly pin_y: number;
  readonly stamp_id: string | null;
  readonly recheck_round: number;
  readonly source_rfi_id: string | null;
  readonly root_cause: string | null;
  readonly survey_kind: string | null;
  readonly member: string | null;
  readonly measurements: Readonly<Record<string, string>> | null;
  readonly cost_impact: number | null;
  readonly schedule_impact_days: number | null;
}

/** The columns a client may change directly; everything else moves through procedures. */
export type IssuePatch = Partial<
  Pick<
    Issue,
    | "title"
    | "description"
    | "priority"
    | "due_date"
    | "stamp_id"
    | "root_cause"
    | "survey_kind"
    | "member"
    | "measurements"
    | "cost_impact"
    | "schedule_impact_days"
  >
>;

export interface IssueDraft {
  readonly sheetId: string;
  readonly page: number;
  readonly x: number;
  readonly y: number;
  readonly title: string;
  readonly description?: string | null;
  readonly priority?: Priority;
  readonly assignee?: string | null;
  readonly due?: string | null;
}

export type PhotoPhase = "before" | "after";

export interface IssuePhoto {
  readonly id: string;
  readonly issue_id: string;
  readonly project_id: string;
  readonly storage_path: string;
  readonly inline_path: string | null;
  readonly bucket: string;
  readonly caption: string | null;
  readonly phase: PhotoPhase | null;
  readonly width: number | null;
  readonly height: number | null;
  readonly taken_at: string | null;
  readonly added_by: string | null;
  readonly created_at: string;
}

export interface IssueComment {
  readonly id: string;
  readonly issue_id: string;
  readonly project_id: string;
  readonly author: string | null;
  readonly body: string;
  readonly created_at: string;
}

export interface IssueActivity {
  readonly id: string;
  readonly issue_id: string;
  readonly kind: string;
  readonly from_val: string | null;
  readonly to_val: string | null;
  readonly actor: string | null;
  readonly created_at: string;
}

export interface IssueWatcher {
  readonly issue_id: string;
  readonly user_id: string;
  readonly project_id: string;
  readonly added_by: string | null;
  readonly created_at: string;
}

export interface IssueStamp {
  readonly id: string;
  readonly project_id: string;
  readonly code: string;
  readonly label: string;
  readonly color: string;
}

export interface IssuePin {
  readonly id: string;
  readonly number: number;
  readonly status: IssueStatus;
  readonly pageIndex: number;
  readonly x: number;
  readonly y: number;
  readonly stampCode?: string;
}
