// Every public offer of a search in one wide table, narrowed by source, company, price bounds
// and the MAS and excellent marks; each row opens its detail or goes into the request.
import { useEffect, useId, useState } from "react";
import { supabase } from "../../core/backend/client";
import { Panel } from "../../core/ui/shell/Panel";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellModal } from "../../core/ui/shell/ShellModal";
import { useDictionary } from "../../text/lang";
import { hasExcellent, hasMas, offerKey } from "../catalog/offers";
import { searchMaterialPrices } from "../catalog/search";
import { OFFER_SOURCES, type PriceOffer } from "../catalog/types";
import { formatMoney } from "../money";
import { browseOffers, NO_BROWSE_FILTER, type BrowseFilter } from "./pick";
import { useFailureText } from "../failure";

const BROWSE_LIMIT = 500;
const bound = (typed: string): number | null => (typed.trim() && Number.isFinite(Number(typed)) ? Number(typed) : null);

export function OfferBrowser({ query, onAdd, onDetail, onClose }: { query: string; onAdd: (offer: PriceOffer) => void; onDetail: (offer: PriceOffer) => void; onClose: () => void }) {
  const text = useDictionary().rfq.create.pick;
  const titleId = useId();
  const failed = useFailureText();
  const [offers, setOffers] = useState<PriceOffer[] | null>(null);
  const [error, setError] = useState("");
  const [filter, setFilter] = useState<BrowseFilter>(NO_BROWSE_FILTER);
  const [min, setMin] = useState("");
  const [max, setMax] = useState("");

  useEffect(() => {
    if (!query.trim()) return setOffers([]);
    let live = true;
    searchMaterialPrices(supabase, { search: query, limit: BROWSE_LIMIT }).then(
      (found) => live && setOffers(found),
      (failure: unknown) => {
        if (!live) return;
        setOffers([]);
        setError(failed(failure));
      },
    );
    return () => {
      live = false;
    };
  }, [query]);

  const set = (patch: Partial<BrowseFilter>) => setFilter((current) => ({ ...current, ...patch }));
  const rows = browseOffers(offers ?? [], { ...filter, minPrice: bound(min), maxPrice: bound(max) });
  return (
    <ShellModal open onClose={onClose} labelledBy={titleId} className="rfq-browser">
      <Panel title={text.browseTitle} titleId={titleId} onClose={onClose} closeLabel={text.browseDone}>
        <div className="rfq-browser__body">
          <div className="rfq-row">
            {(["all", ...OFFER_SOURCES] as const).map((s) => (
              <button key={s} type="button" className="rfq-chip" aria-pressed={filter.source === s} onClick={() => set({ source: s })}>
                {s === "all" ? text.sourceAll : text.source[s]}
              </button>
            ))}
          </div>
          <div className="rfq-row">
            <input className="cat-input" type="search" aria-label={text.f.corp} placeholder={text.f.corp} value={filter.company} onChange={(e) => set({ company: e.target.value })} />
            <input className="cat-input rfq-qty" type="number" min={0} aria-label={text.minPrice} placeholder={text.minPrice} value={min} onChange={(e) => setMin(e.target.value)} />
            <span>~</span>
            <input className="cat-input rfq-qty" type="number" min={0} aria-label={text.maxPrice} placeholder={text.maxPrice} value={max} onChange={(e) => setMax(e.target.value)} />
            <label>
              <input type="checkbox" checked={filter.masOnly} onChange={(e) => set({ masOnly: e.target.checked })} /> MAS
            </label>
            <label>
              <input type="checkbox" checked={filter.excellentOnly} onChange={(e) => set({ excellentOnly: e.target.checked })} /> {text.excellent}
            </label>
            <select className="cat-input" aria-label={text.sortLabel} value={filter.sort} onChange={(e) => set({ sort: e.target.value as BrowseFilter["sort"] })}>
              <option value="price">{text.sortPrice}</option>
              <option value="name">{text.sortName}</option>
            </select>
            <span className="cat-sub" role="status">
              {offers === null ? text.searching : text.rowCount(rows.length, offers.length)}
            </span>
          </div>
          {error && <p className="cat-error" role="alert">{error}</p>}
          <div className="rfq-scroll">
            <table className="cat-table">
              <thead>
                <tr>
                  <th>{text.colName}</th>
                  <th>{text.f.corp}</th>
                  <th>{text.colPrice}</th>
                  <th>{text.colUnit}</th>
                  <th>{text.f.region}</th>
                  <th>{text.colBadge}</th>
                  <th>{text.colSource}</th>
                  <th>{text.f.stdDate}</th>
                  <th />
                </tr>
              </thead>
              <tbody>
                {rows.map((o) => (
                  <tr key={offerKey(o)}>
                    <td>{o.name || "—"}</td>
                    <td>{o.corp_nm ?? "—"}</td>
                    <td className="cat-num">{formatMoney(o.price)}</td>
                    <td>{o.unit ?? "—"}</td>
                    <td>{o.supply_region ?? o.supply_area ?? "—"}</td>
                    <td>
                      {hasMas(o) && <span className="cat-badge">MAS</span>}
                      {hasExcellent(o) && <span className="cat-badge">{text.excellent}</span>}
                    </td>
                    <td>{text.source[o.source]}</td>
                    <td>{o.standard_date ?? o.reg_date ?? "—"}</td>
                    <td className="rfq-row">
                      <ShellButton size="sm" variant="ghost" onClick={() => onDetail(o)}>
                        {text.detail}
                      </ShellButton>
                      <ShellButton size="sm" onClick={() => onAdd(o)}>
                        {text.add}
                      </ShellButton>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
          <div className="rfq-row">
            <ShellButton variant="primary" onClick={onClose}>
              {text.browseDone}
            </ShellButton>
          </div>
        </div>
      </Panel>
    </ShellModal>
  );
}
