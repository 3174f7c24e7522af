import type { Disposition } from "../status";

/** A row of `submittal_items`; the server owns number, status, revision, disposition, ball and pin. */
export interface Submittal {
  readonly id: string;
  readonly project_id: string;
  readonly number: number;
  readonly title: string;
  readonly submittal_type: string;
  readonly spec_section: string | null;
  readonly discipline: string | null;
  readonly status: string;
  readonly ball_in_court: string | null;
  readonly final_disposition: Disposition | null;
  readonly revision: number;
  readonly due_date: string | null;
  readonly created_by: string | null;
  readonly created_at: string;
  readonly updated_at: string;
  readonly chain_id: string | null;
  readonly sheet_id: string | null;
  readonly page_index: number | null;
  readonly pin_x: number | null;
  readonly pin_y: number | null;
}

export type SubmittalPatch = Partial<Pick<Submittal, "title" | "submittal_type" | "spec_section" | "discipline" | "due_date">>;

export interface SubmittalDraft {
  readonly projectId: string;
  readonly title: string;
  readonly type?: string;
  readonly specSection?: string | null;
  readonly discipline?: string | null;
  readonly due?: string | null;
  readonly sheetId?: string | null;
  readonly page?: number | null;
  readonly x?: number | null;
  readonly y?: number | null;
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

export interface SubmittalAttachment {
  readonly id: string;
  readonly item_id: string;
  readonly project_id: string;
  readonly storage_path: string;
  readonly caption: string;
  readonly version: number;
  readonly kind: string;
  /** Null for a guest's upload. */
  readonly uploaded_by: string | null;
  readonly ext_email: string | null;
  readonly created_at: string;
}

export interface SubmittalComment {
  readonly id: string;
  readonly item_id: string;
  readonly author: string | null;
  readonly body: string;
  readonly created_at: string;
}

export interface SubmittalActivity {
  readonly id: string;
  readonly item_id: string;
  readonly kind: string;
  readonly from_val: string | null;
  readonly to_val: string | null;
  readonly actor: string | null;
  readonly created_at: string;
}

export interface SubmittalWatcher {
  readonly item_id: string;
  readonly user_id: string;
  readonly added_by: string | null;
  readonly created_at: string;
}
