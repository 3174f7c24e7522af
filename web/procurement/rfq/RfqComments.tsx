// The members' side of one attached drawing's thread, live through table changes.
import { useCallback, useEffect, useRef, useState } from "react";
import { supabase } from "../../core/backend/client";
import { useToast } from "../../core/feedback/toast";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { formatTimeAgo } from "../../communication/time-ago";
import { useDictionary, useLang } from "../../text/lang";
import { addMarkupComment, listMarkupComments, subscribeRfqComments } from "./service";
import type { MarkupComment } from "./types";

export function RfqComments({ rfqId, sheetId, canWrite, nameOf, onCount }: { rfqId: string; sheetId: string; canWrite: boolean; nameOf: (userId: string) => string; onCount: (n: number) => void }) {
  const text = useDictionary().rfq.comments;
  const { lang } = useLang();
  const toast = useToast();
  const [comments, setComments] = useState<MarkupComment[] | null>(null);
  const [failed, setFailed] = useState(false);
  const [body, setBody] = useState("");
  const [sending, setSending] = useState(false);

  // The parent hands a fresh callback every render; the thread loads only when its drawing changes.
  const reportCount = useRef(onCount);
  reportCount.current = onCount;

  const load = useCallback(async () => {
    try {
      const rows = await listMarkupComments(supabase, rfqId, sheetId);
      setComments(rows);
      setFailed(false);
      reportCount.current(rows.length);
    } catch {
      setFailed(true);
    }
  }, [rfqId, sheetId]);
  useEffect(() => {
    void load();
    return subscribeRfqComments(supabase, rfqId, sheetId, () => void load());
  }, [load, rfqId, sheetId]);

  const send = async () => {
    if (!body.trim() || sending) return;
    setSending(true);
    try {
      await addMarkupComment(supabase, rfqId, sheetId, body.trim());
      setBody("");
      await load();
    } catch (failure) {
      toast.error((failure instanceof Error && failure.message) || text.sendError);
    } finally {
      setSending(false);
    }
  };

  const now = Date.now();
  return (
    <div className="rfq-thread">
      {failed && <p className="cat-error">{text.loadError}</p>}
      {comments === null && !failed && <p className="cat-sub">{text.loading}</p>}
      {comments?.length === 0 && <p className="cat-sub">{text.empty}</p>}
      <ul className="rfq-list">
        {comments?.map((c) => (
          <li key={c.id} className={c.author ? "rfq-comment" : "rfq-comment rfq-comment--guest"}>
            <strong>{c.author ? nameOf(c.author) : c.ext_email?.trim() || text.external}</strong>
            <span className="cat-sub"> {formatTimeAgo(Date.parse(c.created_at), now, lang)}</span>
            <p>{c.body}</p>
          </li>
        ))}
      </ul>
      {canWrite ? (
        <div className="rfq-row">
          <input className="cat-input rfq-grow" aria-label={text.inputPh} placeholder={text.inputPh} value={body} onChange={(e) => setBody(e.target.value)} onKeyDown={(e) => e.key === "Enter" && !e.nativeEvent.isComposing && void send()} />
          <ShellButton size="sm" busy={sending} disabled={!body.trim()} onClick={() => void send()}>
            {sending ? text.sending : text.send}
          </ShellButton>
        </div>
      ) : (
        <p className="cat-sub">{text.readOnly}</p>
      )}
    </div>
  );
}
