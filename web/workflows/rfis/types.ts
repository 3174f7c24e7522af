import type { Priority } from "../status";

/** A row of `rfis`; the server owns number, status, answer, ball-in-court, creator, times and pin. */
export interface Rfi {
  readonly id: string;
  readonly project_id: string;
  readonly number: number;
  readonly subject: string;
  readonly question: string;
  readonly answer: string | null;
  /** Null for a guest's answer. */
  readonly answered_by: string | null;
  readonly answered_at: string | null;
  readonly status: string;
  readonly priority: string;
  readonly discipline: string | null;
  readonly ball_in_court: string | null;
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

export type RfiPatch = Partial<Pick<Rfi, "subject" | "question" | "discipline" | "due_date" | "priority">>;

export interface RfiDraft {
  readonly projectId: string;
  readonly subject: string;
  readonly question: string;
  readonly discipline?: string | null;
  readonly due?: string | null;
  readonly priority?: Priority;
  readonly sheetId?: string | null;
  readonly page?: number | null;
  readonly x?: number | null;
  readonly y?: number | null;
  readonly attachPath?: string | null;
  readonly attachCaption?: string;
}

export interface RfiAttachment {
  readonly id: string;
  readonly rfi_id: string;
  readonly project_id: string;
  readonly storage_path: string;
  readonly caption: string;
  readonly uploaded_by: string | null;
  readonly created_at: string;
}

export interface RfiComment {
  readonly id: string;
  readonly rfi_id: string;
  readonly project_id: string;
  readonly author: string | null;
  readonly body: string;
  readonly created_at: string;
}

export interface RfiActivity {
  readonly id: string;
  readonly rfi_id: string;
  readonly kind: string;
  readonly from_val: string | null;
  readonly to_val: string | null;
  readonly actor: string | null;
  readonly created_at: string;
}

export interface RfiWatcher {
  readonly rfi_id: string;
  readonly user_id: string;
  readonly project_id: string;
  readonly added_by: string | null;
  readonly created_at: string;
}
