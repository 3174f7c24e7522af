// The page's markup service, on the page's backend client.
import { supabase } from "../../core/backend/client";
import { createMarkupService } from "./markupService";

export const markupService = createMarkupService(supabase);

export const {
  listMarkups,
  countPublishedMarkups,
  listProjectMarkupRows,
  updateMarkupContentByAnn,
  persistMarkups,
  publishMarkups,
  publishMarkupsByAnn,
  setMarkupReview,
  softDeleteMarkupsByAnn,
  backfillEmbeddedMarkups,
} = markupService;

export { createMarkupService, EMPTY_SAVE, type MarkupService, type PersistMode, type SaveResult } from "./markupService";
export { MarkupReviewFailed, MARKUP_REQUEST_TIMED_OUT } from "./errors";
export { carryForwardCheck, type CarryForwardCheck, type CarryForwardInput } from "./carryForward";
export type { BackfillResult, BackfillSheet, SheetFileSource } from "./backfill";
