// Where the issue screens read RFIs and submittals. Their own area registers the readers;
// until then those lists are empty.
import type { SupabaseClient } from "@supabase/supabase-js";

/** An RFI as the search, the status report and the work list read it. */
export interface RfiRecord {
  readonly id: string;
  readonly project_id: string;
  readonly number: number;
  readonly subject: string;
  readonly question: string | null;
  readonly status: string;
  readonly priority: string | null;
  readonly due_date: string | null;
}

export interface SubmittalRecord {
  readonly id: string;
  readonly project_id: string;
  readonly number: number;
  readonly title: string;
  readonly spec_section: string | null;
  readonly submittal_type: string | null;
  readonly status: string;
  readonly due_date: string | null;
}

export interface RecordSource<T> {
  listForProject(client: SupabaseClient | null, projectId: string): Promise<T[]>;
  /** The records of these projects whose ball is in this user's court. */
  listBallInCourt(client: SupabaseClient | null, projectIds: readonly string[], userId: string): Promise<T[]>;
}

export const RECORD_SOURCES: { rfi?: RecordSource<RfiRecord>; submittal?: RecordSource<SubmittalRecord> } = {};

export function registerRecordSource<K extends keyof typeof RECORD_SOURCES>(kind: K, source: NonNullable<(typeof RECORD_SOURCES)[K]>): void {
  RECORD_SOURCES[kind] = source;
}
