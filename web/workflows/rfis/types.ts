import type { RecordActivity, RecordAttachment, RecordComment, RecordPinDraft, RecordRow, RecordWatcher } from "../records/types";
import type { Priority } from "../status";

/** A row of `rfis`; the server also owns the answer. */
export interface Rfi extends RecordRow {
  readonly subject: string;
  readonly question: string;
  readonly answer: string | null;
  /** Null for a guest's answer. */
  readonly answered_by: string | null;
  readonly answered_at: string | null;
  readonly priority: string;
}

export type RfiPatch = Partial<Pick<Rfi, "subject" | "question" | "discipline" | "due_date" | "priority">>;

export interface RfiDraft extends RecordPinDraft {
  readonly projectId: string;
  readonly subject: string;
  readonly question: string;
  readonly discipline?: string | null;
  readonly due?: string | null;
  readonly priority?: Priority;
  readonly attachPath?: string | null;
  readonly attachCaption?: string;
}

export interface RfiAttachment extends RecordAttachment {
  readonly rfi_id: string;
}

export interface RfiComment extends RecordComment {
  readonly rfi_id: string;
  readonly project_id: string;
}

export interface RfiActivity extends RecordActivity {
  readonly rfi_id: string;
}

export interface RfiWatcher extends RecordWatcher {
  readonly rfi_id: string;
  readonly project_id: string;
}
