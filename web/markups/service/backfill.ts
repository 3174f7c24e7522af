// Markups that older versions of the product kept only inside a sheet's PDF move into the
// table once: never for a sheet that has rows, deleted ones included.
import { markupToJson } from "../json";
import { DEFAULT_LAYER } from "../markup";
import { createMarkupSerializer } from "../pdf/serializer";

export interface BackfillResult {
  migrated: number;
  ran: boolean;
}

export interface BackfillSheet {
  id: string;
}

/** The sheet's stored file, or nothing when it has none. */
export type SheetFileSource = (sheet: BackfillSheet) => Promise<Uint8Array | null | undefined>;

export interface BackfillDeps {
  countAllRows(sheetId: string): Promise<number>;
  download: SheetFileSource;
  backfillOne(args: Record<string, unknown>): Promise<void>;
  recount(sheetId: string): Promise<void>;
}

const NOT_STORED_IN_PAYLOAD = ["author", "visibility", "published_by", "published_at", "fileId", "sheetId"];

export async function backfillEmbeddedMarkups(sheet: BackfillSheet, deps: BackfillDeps): Promise<BackfillResult> {
  if ((await deps.countAllRows(sheet.id)) > 0) return { migrated: 0, ran: false };
  const bytes = await deps.download(sheet);
  if (!bytes) return { migrated: 0, ran: false };
  const { annotations, hadData } = await createMarkupSerializer().deserializeStrict(bytes);
  if (!hadData || annotations.length === 0) return { migrated: 0, ran: false };
  for (const markup of annotations) {
    const payload = markupToJson(markup);
    for (const key of NOT_STORED_IN_PAYLOAD) delete payload[key];
    await deps.backfillOne({
      p_sheet: sheet.id,
      p_ann_id: markup.id,
      p_kind: markup.type,
      p_payload: payload,
      p_page_index: markup.pageIndex,
      p_layer: markup.layer || DEFAULT_LAYER,
      p_review_status: markup.reviewStatus || "none",
      p_author: null,
    });
  }
  await deps.recount(sheet.id);
  return { migrated: annotations.length, ran: true };
}
