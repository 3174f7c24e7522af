// The comment thread of one attached drawing on the quote page, polled every 15 s while shown.
import { useCallback, useEffect, useState } from "react";
import { supabase } from "../../core/backend/client";
import { diagLog } from "../../core/diag/log";
import type { TokenPageProps } from "../../core/router/route-pages";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { formatTimeAgo } from "../../communication/time-ago";
import { dictionaryFor } from "../../text/dictionary";
import { externalAddMarkupComment, externalGetMarkupComments } from "../rfq/service";
import type { GuestComment } from "../rfq/types";

const POLL_MS = 15_000;

export function GuestCommentThread({ token, lang, sheetId }: { token: string; lang: TokenPageProps["lang"]; sheetId: string }) {
  const text = dictionaryFor(lang).externalQuote;
  const [comments, setComments] = useState<GuestComment[] | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [body, setBody] = useState("");
  const [sending, setSending] = useState(false);
  const [sendFailed, setSendFailed] = useState(false);

  const load = useCallback(async () => {
    try {
      setComments(await externalGetMarkupComments(supabase, token, sheetId));
      setLoadFailed(false);
    } catch {
      // A failed later poll keeps the last list.
      setComments((last) => {
        if (last === null) setLoadFailed(true);
        return last;
      });
    }
  }, [token, sheetId]);

  useEffect(() => {
    void load();
    const timer = setInterval(() => void load(), POLL_MS);
    return () => clearInterval(timer);
  }, [load]);

  const send = async () => {
    const text = body.trim();
    if (!text || sending) return;
    setSending(true);
    setSendFailed(false);
    try {
      await externalAddMarkupComment(supabase, token, sheetId, text);
      setBody("");
      await load();
    } catch (error) {
      diagLog("error", "external", "코멘트 전송 실패", error instanceof Error ? error.message : String(error));
      setSendFailed(true);
    } finally {
      setSending(false);
    }
  };

  const now = Date.now();
  return (
    <section className="qt-thread" aria-label={text.comments.title}>
      <h2>{text.comments.title}</h2>
      {comments === null && !loadFailed && <p className="gst-muted">{text.comments.loading}</p>}
      {loadFailed && <p className="gst-error">{text.comments.loadError}</p>}
      {comments && comments.length === 0 && <p className="gst-muted">{text.comments.empty}</p>}
      {comments && comments.length > 0 && (
        <ul className="qt-comments">
          {comments.map((c) => (
            <li key={c.id} className={c.author_kind === "external" ? "qt-comment qt-comment--mine" : "qt-comment"}>
              <strong>{c.author_kind === "external" ? text.comments.you : c.author_label || text.comments.buyer}</strong>
              <span className="gst-muted"> {formatTimeAgo(Date.parse(c.created_at), now, lang)}</span>
              <p>{c.body}</p>
            </li>
          ))}
        </ul>
      )}
      <form
        className="qt-compose"
        onSubmit={(e) => {
          e.preventDefault();
          void send();
        }}
      >
        <textarea rows={2} value={body} placeholder={text.comments.inputPh} aria-label={text.comments.inputPh} maxLength={4000} onChange={(e) => setBody(e.target.value)} />
        <ShellButton type="submit" variant="primary" disabled={!body.trim()} busy={sending}>
          {sending ? text.comments.sending : text.comments.send}
        </ShellButton>
      </form>
      {sendFailed && <p className="gst-error" role="alert">{text.comments.sendError}</p>}
    </section>
  );
}
