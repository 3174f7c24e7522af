// The supplier quote page at "/quote/<token>": the request, one price per line, one quote sent,
// and each attached drawing read-only beside its comment thread. Nothing shows until the
// backend took the token.
import { useCallback, useEffect, useState } from "react";
import { supabase } from "../../core/backend/client";
import { diagLog } from "../../core/diag/log";
import { useToast } from "../../core/feedback/toast";
import type { TokenPageProps } from "../../core/router/route-pages";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { dictionaryFor } from "../../text/dictionary";
import { GuestFrame } from "../../workflows/guest/GuestFrame";
import { formatAmount } from "../rfq/quotes";
import { externalGetRfq, externalSubmitQuote } from "../rfq/service";
import type { QuoteGuestView } from "../rfq/types";
import { QuoteDrawingDialog } from "./QuoteDrawingDialog";
import { canQuote, quoteAmounts, quoteLinesToSend } from "./quote-form";
import "./quote.css";

type PageState = { kind: "loading" } | { kind: "error" } | { kind: "ready"; view: QuoteGuestView } | { kind: "submitted" } | { kind: "already" };

const messageOf = (failure: unknown) => (failure instanceof Error ? failure.message : String(failure));

export function ExternalQuotePage({ token, lang, setLang, theme, setTheme }: TokenPageProps) {
  const text = dictionaryFor(lang).externalQuote;
  const toast = useToast();
  const [state, setState] = useState<PageState>({ kind: "loading" });
  const [prices, setPrices] = useState<Record<string, string>>({});
  const [note, setNote] = useState("");
  const [sending, setSending] = useState(false);
  const [failure, setFailure] = useState("");
  const [sheet, setSheet] = useState<QuoteGuestView["attachments"][number] | null>(null);

  useEffect(() => {
    let live = true;
    setState({ kind: "loading" });
    externalGetRfq(supabase, token).then(
      (view) => live && setState(view.responded ? { kind: "already" } : { kind: "ready", view }),
      () => live && setState({ kind: "error" }),
    );
    return () => {
      live = false;
    };
  }, [token]);

  const closeSheet = useCallback(() => setSheet(null), []);

  const send = async (view: QuoteGuestView) => {
    const lines = quoteLinesToSend(view.rfq.lines, prices);
    if (!lines.length) return setFailure(text.needPrice);
    setSending(true);
    setFailure("");
    try {
      await externalSubmitQuote(supabase, token, lines, note.trim() || undefined);
      setState({ kind: "submitted" });
      toast.success(text.submittedTitle);
    } catch (error) {
      const message = messageOf(error);
      diagLog("error", "external", "견적 제출 실패", message);
      if (message.includes("이미 사용")) setState({ kind: "already" });
      else {
        setFailure(text.submitError);
        toast.error(text.submitError);
      }
    } finally {
      setSending(false);
    }
  };

  return (
    <GuestFrame lang={lang} setLang={setLang} theme={theme} setTheme={setTheme}>
      {state.kind === "loading" && <p className="gst-card gst-muted" role="status">{text.loading}</p>}
      {state.kind === "error" && (
        <section className="gst-card gst-invalid" role="alert">
          <h1>{text.invalid}</h1>
          <p>{text.invalidHint}</p>
        </section>
      )}
      {state.kind === "submitted" && (
        <section className="gst-card" role="status">
          <h1>{text.submittedTitle}</h1>
          <p>{text.submittedBody}</p>
        </section>
      )}
      {state.kind === "already" && (
        <section className="gst-card" role="status">
          <h1>{text.alreadyTitle}</h1>
          <p>{text.alreadyBody}</p>
        </section>
      )}
      {state.kind === "ready" && (
        <QuoteForm
          view={state.view}
          lang={lang}
          prices={prices}
          setPrice={(id, value) => setPrices({ ...prices, [id]: value })}
          note={note}
          setNote={setNote}
          sending={sending}
          failure={failure}
          onSend={() => void send(state.view)}
          onOpenSheet={setSheet}
        />
      )}
      {sheet && <QuoteDrawingDialog token={token} lang={lang} sheet={sheet} onClose={closeSheet} />}
    </GuestFrame>
  );
}

interface QuoteFormProps {
  view: QuoteGuestView;
  lang: TokenPageProps["lang"];
  prices: Record<string, string>;
  setPrice: (lineId: string, value: string) => void;
  note: string;
  setNote: (note: string) => void;
  sending: boolean;
  failure: string;
  onSend: () => void;
  onOpenSheet: (sheet: QuoteGuestView["attachments"][number]) => void;
}

function QuoteForm({ view, lang, prices, setPrice, note, setNote, sending, failure, onSend, onOpenSheet }: QuoteFormProps) {
  const text = dictionaryFor(lang).externalQuote;
  const { rfq } = view;
  const open = canQuote(view);
  const { amounts, total } = quoteAmounts(rfq.lines, prices);
  return (
    <section className="gst-card qt-card">
      <p className="gst-muted">{view.project_name}</p>
      <h1>
        {text.rfqNumber(rfq.number)} · {rfq.title}
      </h1>
      {rfq.due_date && (
        <p className="gst-muted">
          {text.due} {rfq.due_date.slice(0, 10)}
        </p>
      )}
      <h2>{text.items}</h2>
      {rfq.lines.length === 0 ? (
        <p className="gst-muted">{text.noItems}</p>
      ) : (
        <table className="qt-table">
          <thead>
            <tr>
              <th>{text.colMaterial}</th>
              <th>{text.colSpec}</th>
              <th>{text.colQty}</th>
              <th>{text.colUnit}</th>
              <th>{text.colUnitPrice}</th>
              <th>{text.colAmount}</th>
            </tr>
          </thead>
          <tbody>
            {rfq.lines.map((line) => (
              <tr key={line.id}>
                <td>{line.material_name}</td>
                <td>{line.notes || "—"}</td>
                <td className="qt-num">{line.qty === null ? "—" : formatAmount(line.qty)}</td>
                <td>{line.unit || "—"}</td>
                <td>
                  {open ? (
                    <input
                      className="qt-price"
                      type="number"
                      min={0}
                      inputMode="decimal"
                      placeholder={text.unitPricePh}
                      aria-label={`${line.material_name} ${text.colUnitPrice}`}
                      value={prices[line.id] ?? ""}
                      onChange={(e) => setPrice(line.id, e.target.value)}
                    />
                  ) : (
                    "—"
                  )}
                </td>
                <td className="qt-num">{formatAmount(amounts.get(line.id))}</td>
              </tr>
            ))}
          </tbody>
          <tfoot>
            <tr>
              <th colSpan={5}>{text.total}</th>
              <td className="qt-num" data-testid="quote-total">
                {formatAmount(total)}
              </td>
            </tr>
          </tfoot>
        </table>
      )}
      {view.attachments.length > 0 && (
        <>
          <h2>{text.drawings}</h2>
          <ul className="qt-sheets">
            {view.attachments.map((a) => (
              <li key={a.sheet_id}>
                <span>{a.sheet_name}</span>
                <span className="gst-muted">{[a.sheet_no, a.caption].filter(Boolean).join(" · ")}</span>
                <ShellButton size="sm" onClick={() => onOpenSheet(a)}>
                  {text.viewDrawing}
                </ShellButton>
              </li>
            ))}
          </ul>
        </>
      )}
      {open ? (
        <form
          className="gst-form"
          onSubmit={(e) => {
            e.preventDefault();
            if (!sending) onSend();
          }}
        >
          <label className="gst-field">
            {text.note}
            <textarea rows={3} value={note} placeholder={text.notePh} onChange={(e) => setNote(e.target.value)} maxLength={2000} />
          </label>
          {failure && (
            <p className="gst-error" role="alert">
              {failure}
            </p>
          )}
          <ShellButton variant="primary" type="submit" disabled={rfq.lines.length === 0} busy={sending}>
            {sending ? text.submitting : text.submit}
          </ShellButton>
        </form>
      ) : (
        <p className="gst-muted">{view.token_scope === "quote" ? text.notOpen : text.viewOnly}</p>
      )}
    </section>
  );
}
