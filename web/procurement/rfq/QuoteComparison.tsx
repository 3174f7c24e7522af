// Quotes side by side per line, typed quotes, and the award.
import { useState } from "react";
import { supabase } from "../../core/backend/client";
import { useConfirm } from "../../core/feedback/confirm";
import { useToast } from "../../core/feedback/toast";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { FormDialog } from "../../projects/FormDialog";
import { useDictionary } from "../../text/lang";
import { compareQuotes } from "./comparison";
import { formatAmount, parsePrice, pricedTotal } from "./quotes";
import { awardQuote, submitQuote } from "./service";
import type { Rfq, RfqSupplier } from "./types";
import type { RfqDetail } from "./useRfqDetail";
import { useFailureText } from "../failure";

export function QuoteComparison({ rfq, detail, canWrite, reload, onAwarded }: { rfq: Rfq; detail: RfqDetail; canWrite: boolean; reload: () => Promise<void>; onAwarded: () => void }) {
  const failed = useFailureText();
  const text = useDictionary().rfq.quotes;
  const cancel = useDictionary().rfq.create.cancel;
  const confirm = useConfirm();
  const toast = useToast();
  const [entering, setEntering] = useState<RfqSupplier | null>(null);
  const { lines, suppliers } = detail;
  if (!lines.length || !suppliers.length) {
    return (
      <section>
        <h3>{text.title}</h3>
        <p className="cat-sub">{text.needLinesSuppliers}</p>
      </section>
    );
  }
  const table = compareQuotes(lines, suppliers, detail.quotes, detail.quoteLines);
  const award = async (quoteId: string) => {
    const ok = await confirm({ title: text.award, message: text.awardConfirm, confirmLabel: text.award, cancelLabel: cancel });
    if (!ok) return;
    try {
      await awardQuote(supabase, quoteId);
      onAwarded();
      await reload();
    } catch (failure) {
      toast.error(failed(failure));
    }
  };

  return (
    <section>
      <h3>{text.title}</h3>
      {canWrite && rfq.status === "sent" && <p className="cat-sub">{text.sentHint}</p>}
      <div className="rfq-scroll">
        <table className="cat-table rfq-compare">
          <thead>
            <tr>
              <th>{text.item}</th>
              {suppliers.map((s) => (
                <th key={s.id}>{table.quoteOf.get(s.id)?.is_awarded ? `★ ${text.awarded} · ${s.name}` : s.name}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {table.rows.map((row) => (
              <tr key={row.line.id}>
                <td>{row.line.material_name}</td>
                {suppliers.map((s) => {
                  const price = row.prices.get(s.id) ?? null;
                  return (
                    <td key={s.id} className={row.lowest.has(s.id) ? "cat-num rfq-lowest" : "cat-num"}>
                      {price === null ? text.noQuote : formatAmount(price)}
                    </td>
                  );
                })}
              </tr>
            ))}
            <tr>
              <th>{text.total}</th>
              {suppliers.map((s) => (
                <td key={s.id} className={table.lowestTotal.has(s.id) ? "cat-num rfq-lowest" : "cat-num"} data-testid={`quote-total-${s.name}`}>
                  {formatAmount(table.totals.get(s.id))}
                </td>
              ))}
            </tr>
            {suppliers.some((s) => table.quoteOf.get(s.id)?.note?.trim()) && (
              <tr>
                <th>{text.note}</th>
                {suppliers.map((s) => (
                  <td key={s.id} className="rfq-quote-note">{table.quoteOf.get(s.id)?.note?.trim() || "—"}</td>
                ))}
              </tr>
            )}
            {canWrite && (
              <tr>
                <td />
                {suppliers.map((s) => {
                  const quote = table.quoteOf.get(s.id);
                  return (
                    <td key={s.id} className="cat-actions">
                      <ShellButton size="sm" onClick={() => setEntering(s)}>
                        {quote ? text.editQuote : text.enterQuote}
                      </ShellButton>
                      {quote && !quote.is_awarded && (
                        <ShellButton size="sm" variant="primary" onClick={() => void award(quote.id)}>
                          {text.award}
                        </ShellButton>
                      )}
                    </td>
                  );
                })}
              </tr>
            )}
          </tbody>
        </table>
      </div>
      {table.missingTotal && <p className="cat-sub">{text.totalHint}</p>}
      {entering && <QuoteEntryDialog rfq={rfq} supplier={entering} detail={detail} onClose={() => setEntering(null)} onSaved={async () => {
        setEntering(null);
        await reload();
      }} />}
    </section>
  );
}

function QuoteEntryDialog({ rfq, supplier, detail, onClose, onSaved }: { rfq: Rfq; supplier: RfqSupplier; detail: RfqDetail; onClose: () => void; onSaved: () => Promise<void> }) {
  const failed = useFailureText();
  const text = useDictionary().rfq.quotes;
  const cancel = useDictionary().rfq.create.cancel;
  const quote = detail.quotes.find((q) => q.supplier_id === supplier.id);
  const [prices, setPrices] = useState<Record<string, string>>(() =>
    Object.fromEntries(detail.quoteLines.filter((l) => l.quote_id === quote?.id).map((l) => [l.rfq_line_id, String(l.unit_price)])),
  );
  const [validUntil, setValidUntil] = useState(quote?.valid_until ?? "");
  const [note, setNote] = useState(quote?.note ?? "");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");

  const save = async () => {
    const lines = detail.lines.flatMap((l) => {
      const price = parsePrice(prices[l.id] ?? "");
      return price === null ? [] : [{ rfq_line_id: l.id, unit_price: price, qty: l.qty }];
    });
    const total = pricedTotal(lines.map((l) => ({ price: l.unit_price, qty: l.qty })));
    setBusy(true);
    setError("");
    try {
      await submitQuote(supabase, rfq.id, supplier.id, { total_amount: total && total > 0 ? total : null, valid_until: validUntil || null, note: note.trim() || null, lines });
      await onSaved();
    } catch (failure) {
      setError(failed(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <FormDialog open title={`${text.enterFor} · ${supplier.name}`} submitLabel={text.save} cancelLabel={cancel} onClose={onClose} onSubmit={() => void save()} busy={busy} error={error}>
      {detail.lines.map((l) => (
        <label key={l.id} className="rfq-field">
          {l.material_name} {l.qty !== null ? `(${formatAmount(l.qty)} ${l.unit ?? ""})` : ""}
          <input className="cat-input" type="number" min={0} inputMode="decimal" aria-label={`${l.material_name} ${text.unitPrice}`} placeholder={text.unitPrice} value={prices[l.id] ?? ""} onChange={(e) => setPrices({ ...prices, [l.id]: e.target.value })} />
        </label>
      ))}
      <label className="rfq-field">
        {text.validUntil}
        <input className="cat-input" type="date" value={validUntil} onChange={(e) => setValidUntil(e.target.value)} />
      </label>
      <label className="rfq-field">
        {text.note}
        <textarea className="cat-input" rows={2} value={note} onChange={(e) => setNote(e.target.value)} />
      </label>
    </FormDialog>
  );
}
