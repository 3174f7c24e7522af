// Everything one request's drawer shows, loaded together.
import { useCallback, useEffect, useState } from "react";
import { supabase } from "../../core/backend/client";
import type { ExternalToken } from "../../workflows/guest/links";
import { listQuoteLines, listQuoteLinks, listQuotes, listRfqActivity, listRfqAttachments, listRfqLines, listRfqSuppliers } from "./service";
import type { Quote, QuoteLine, Rfq, RfqActivity, RfqAttachment, RfqLine, RfqSupplier } from "./types";
import { useFailureText } from "../failure";

export interface RfqDetail {
  lines: RfqLine[];
  suppliers: RfqSupplier[];
  activity: RfqActivity[];
  quotes: Quote[];
  quoteLines: QuoteLine[];
  links: ExternalToken[];
  attachments: RfqAttachment[];
}

export function useRfqDetail(rfq: Rfq) {
  const failed = useFailureText();
  const [detail, setDetail] = useState<RfqDetail | null>(null);
  const [error, setError] = useState("");
  const reload = useCallback(async () => {
    try {
      const [lines, suppliers, activity, quotes, links, attachments] = await Promise.all([
        listRfqLines(supabase, rfq.id),
        listRfqSuppliers(supabase, rfq.id),
        listRfqActivity(supabase, rfq.id),
        listQuotes(supabase, rfq.id),
        rfq.status === "draft" ? Promise.resolve([]) : listQuoteLinks(supabase, rfq.id),
        listRfqAttachments(supabase, rfq.id),
      ]);
      const quoteLines = await listQuoteLines(supabase, quotes.map((q) => q.id));
      setDetail({ lines, suppliers, activity, quotes, quoteLines, links, attachments });
      setError("");
    } catch (failure) {
      setError(failed(failure));
    }
  }, [rfq.id, rfq.status]);
  useEffect(() => {
    void reload();
  }, [reload]);
  return { detail, error, reload };
}
