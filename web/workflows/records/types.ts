// Row shapes the RFI and submittal families share: the record's own columns, its optional pin
// and its children (comments, activity, watchers), each family adding its parent key.

/** Columns every record row has; the server owns number, status, ball-in-court, creator and times. */
export interface RecordRow {
  readonly id: string;
  readonly project_id: string;
  readonly number: number;
  readonly status: string;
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

/** Where a new record is pinned: a sheet with its page and position, each optional. */
export interface RecordPinDraft {
  readonly sheetId?: string | null;
  readonly page?: number | null;
  readonly x?: number | null;
  readonly y?: number | null;
}

export interface RecordComment {
  readonly id: string;
  readonly author: string | null;
  readonly body: string;
  readonly created_at: string;
}

/** Written by the backend: who changed what, from which value to which. */
export interface RecordActivity {
  readonly id: string;
  readonly kind: string;
  readonly from_val: string | null;
  readonly to_val: string | null;
  readonly actor: string | null;
  readonly created_at: string;
}

export interface RecordWatcher {
  readonly user_id: string;
  readonly added_by: string | null;
  readonly created_at: string;
}

export interface RecordAttachment {
  readonly id: string;
  readonly project_id: string;
  readonly storage_path: string;
  readonly caption: string;
  /** Null for a guest's upload. */
  readonly uploaded_by: string | null;
  readonly created_at: string;
}
