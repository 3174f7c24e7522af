// One guest quote link per supplier of a sent request: its state, and making (or remaking) it.
import { useState } from "react";
import { supabase } from "../../core/backend/client";
import { useToast } from "../../core/feedback/toast";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { useDictionary } from "../../text/lang";
import type { ExternalToken } from "../../workflows/guest/links";
import { createQuoteLink, quoteLinkUrl } from "./service";
import { linkStateColor, supplierLinkState } from "./status";
import type { Rfq, RfqSupplier } from "./types";

export function QuoteLinks({ rfq, suppliers, links, reload }: { rfq: Rfq; suppliers: RfqSupplier[]; links: ExternalToken[]; reload: () => Promise<void> }) {
  const text = useDictionary().rfq.quoteLink;
  const toast = useToast();
  const [busyId, setBusyId] = useState<string | null>(null);
  const [minted, setMinted] = useState<{ supplierId: string; url: string } | null>(null);

  const copy = async (url: string, silent: boolean) => {
    try {
      await navigator.clipboard.writeText(url);
      toast.success(text.copyOk);
    } catch {
      if (!silent) toast.error(text.copyError);
    }
  };
  const create = async (s: RfqSupplier) => {
    setBusyId(s.id);
    try {
      const { token } = await createQuoteLink(supabase, { rfqId: rfq.id, email: s.contact_email });
      const url = quoteLinkUrl(token);
      setMinted({ supplierId: s.id, url });
      await reload();
      toast.success(text.minted);
      await copy(url, true);
    } catch (failure) {
      toast.error((failure instanceof Error && failure.message) || text.mintError);
    } finally {
      setBusyId(null);
    }
  };

  return (
    <section>
      <h3>{text.title}</h3>
      <p className="cat-sub">{text.hint}</p>
      <ul className="rfq-list">
        {suppliers.map((s) => {
          const state = supplierLinkState(s, suppliers, links);
          return (
            <li key={s.id} className="rfq-link-row">
              <div className="rfq-row">
                <span className="rfq-grow">{s.name}</span>
                <span className="cat-sub">{s.contact_email || text.noEmail}</span>
                {state && (
                  <span className="rfq-badge" style={{ color: linkStateColor(state) }}>
                    {text.state[state]}
                  </span>
                )}
                <ShellButton size="sm" busy={busyId === s.id} onClick={() => void create(s)}>
                  {busyId === s.id ? text.creating : state ? text.recreate : text.create}
                </ShellButton>
              </div>
              {minted?.supplierId === s.id && (
                <div className="rfq-row">
                  <input className="cat-input rfq-grow" readOnly value={minted.url} aria-label={text.title} onFocus={(e) => e.currentTarget.select()} />
                  <ShellButton size="sm" onClick={() => void copy(minted.url, false)}>
                    {text.copy}
                  </ShellButton>
                  <span className="cat-sub">{text.newLinkNote}</span>
                </div>
              )}
            </li>
          );
        })}
      </ul>
    </section>
  );
}
