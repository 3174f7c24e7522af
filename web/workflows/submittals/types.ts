import type { RecordActivity, RecordAttachment, RecordComment, RecordPinDraft, RecordRow, RecordWatcher } from "../records/types";
import type { Disposition } from "../status";

/** A row of `submittal_items`; the server also owns revision and disposition. */
export interface Submittal extends RecordRow {
  readonly title: string;
  readonly submittal_type: string;
  readonly spec_section: string | null;
  readonly final_disposition: Disposition | null;
  readonly revision: number;
}

export type SubmittalPatch = Partial<Pick<Submittal, "title" | "submittal_type" | "spec_section" | "discipline" | "due_date">>;

export interface SubmittalDraft extends RecordPinDraft {
  readonly projectId: string;
  readonly title: string;
  readonly type?: string;
  readonly specSection?: string | null;
  readonly discipline?: string | null;
  readonly due?: string | null;
}

export interface SubmittalReview {
  readonly id: string;
  readonly item_id: string;
  readonly project_id: string;
  /** Null for an opinion received through a guest link. */
  readonly reviewer: string | null;
  readonly ext_email: string | null;
  readonly sequence_order: number;
  readonly response: string;
  readonly comment: string | null;
  readonly responded_at: string | null;
  /** The revision the review belongs to. */
  readonly round: number;
}

export interface SubmittalAttachment extends RecordAttachment {
  readonly item_id: string;
  readonly version: number;
  readonly kind: string;
  readonly ext_email: string | null;
}

export interface SubmittalComment extends RecordComment {
  readonly item_id: string;
}

export interface SubmittalActivity extends RecordActivity {
  readonly item_id: string;
}

export interface SubmittalWatcher extends RecordWatcher {
  readonly item_id: string;
}
