// A new request: title, notes, deadline, lines and suppliers, filled by hand or from the public
// price search and the keyword supplier search.
import { useState } from "react";
import { supabase } from "../../core/backend/client";
import { useToast } from "../../core/feedback/toast";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { FormDialog } from "../../projects/FormDialog";
import { useDictionary, useLang } from "../../text/lang";
import { translatorFor } from "../../text/translator";
import { searchMaterialPrices } from "../catalog/search";
import { keywordSuppliersWithEmails } from "../catalog/service";
import { OFFER_SOURCES, type KeywordSupplier, type OfferSource, type PriceOffer } from "../catalog/types";
import { useFailureText } from "../failure";
import { useLatestWins } from "../latest";
import { formatMoney, priceRange } from "../money";
import { OfferBrowser } from "./OfferBrowser";
import { OfferDetailDialog } from "./OfferDetailDialog";
import { addOfferLine, clearEmptyLines, EMPTY_LINE, groupOffers, hasMixedLines, mergeSupplier, offerSupplier, type DraftLine, type DraftSupplier } from "./pick";
import { createRfq } from "./service";

const EMPTY_SUPPLIER: DraftSupplier = { name: "", contact_email: "", contact_phone: "" };

export function RfqCreateDialog({ projectId, onClose, onCreated }: { projectId: string; onClose: () => void; onCreated: () => void }) {
  const text = useDictionary().rfq;
  const removeLabel = translatorFor(useLang().lang)("cat_delete");
  const toast = useToast();
  const failed = useFailureText();
  const [title, setTitle] = useState("");
  const [notes, setNotes] = useState("");
  const [due, setDue] = useState("");
  const [lines, setLines] = useState<DraftLine[]>([EMPTY_LINE]);
  const [suppliers, setSuppliers] = useState<DraftSupplier[]>([]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");

  const addOffer = (offer: PriceOffer) => {
    setLines((current) => addOfferLine(current, offer));
    addSupplier(offerSupplier(offer));
  };
  const addSupplier = (incoming: { name: string; contact_email?: string | null; contact_phone?: string | null }) => {
    setSuppliers((current) => {
      const merged = mergeSupplier(current, incoming);
      if (merged.note) toast.info(merged.note.kind === "added" ? text.create.pick.supplierAdded(merged.note.name) : text.create.pick.supplierAlready(merged.note.name));
      return merged.suppliers;
    });
  };

  const submit = async () => {
    if (!title.trim()) return setError(text.create.titleRequired);
    setBusy(true);
    setError("");
    try {
      await createRfq(supabase, projectId, {
        title: title.trim(),
        notes: notes.trim() || null,
        due_date: due || null,
        lines: lines
          .filter((l) => l.material_name.trim())
          .map((l) => ({ material_name: l.material_name.trim(), qty: l.qty.trim() && Number.isFinite(Number(l.qty)) ? Number(l.qty) : null, unit: l.unit.trim() || null })),
        suppliers: suppliers
          .filter((s) => s.name.trim())
          .map((s) => ({ name: s.name.trim(), contact_email: s.contact_email.trim() || null, contact_phone: s.contact_phone.trim() || null })),
      });
      onCreated();
    } catch (failure) {
      setError(failed(failure));
    } finally {
      setBusy(false);
    }
  };

  const setLine = (i: number, patch: Partial<DraftLine>) => setLines(lines.map((l, j) => (j === i ? { ...l, ...patch } : l)));
  const setSupplier = (i: number, patch: Partial<DraftSupplier>) => setSuppliers(suppliers.map((s, j) => (j === i ? { ...s, ...patch } : s)));

  return (
    <FormDialog open wide title={text.create.title} submitLabel={busy ? `${text.create.submit}…` : text.create.submit} cancelLabel={text.create.cancel} onClose={onClose} onSubmit={() => void submit()} busy={busy} error={error}>
      <label className="rfq-field">
        {text.create.titleLabel}
        <input className="cat-input" value={title} placeholder={text.create.titlePh} onChange={(e) => setTitle(e.target.value)} />
      </label>
      <label className="rfq-field">
        {text.create.notes}
        <textarea className="cat-input" rows={2} value={notes} placeholder={text.create.notesPh} onChange={(e) => setNotes(e.target.value)} />
      </label>
      <label className="rfq-field">
        {text.create.due}
        <input className="cat-input" type="date" value={due} onChange={(e) => setDue(e.target.value)} />
      </label>
      <OfferPicker onAdd={addOffer} />
      <fieldset className="rfq-set">
        <legend>{text.create.lines}</legend>
        {lines.map((line, i) => (
          <div key={i} className="rfq-row">
            <input className="cat-input rfq-grow" aria-label={text.create.lineMaterialPh} placeholder={text.create.lineMaterialPh} value={line.material_name} onChange={(e) => setLine(i, { material_name: e.target.value })} />
            <input className="cat-input rfq-qty" type="number" min={0} aria-label={text.create.lineQtyPh} placeholder={text.create.lineQtyPh} value={line.qty} onChange={(e) => setLine(i, { qty: e.target.value })} />
            <input className="cat-input rfq-unit" aria-label={text.create.lineUnitPh} placeholder={text.create.lineUnitPh} value={line.unit} onChange={(e) => setLine(i, { unit: e.target.value })} />
            <ShellButton size="sm" variant="ghost" icon="close" aria-label={removeLabel} onClick={() => setLines(lines.length > 1 ? lines.filter((_, j) => j !== i) : [EMPTY_LINE])} />
          </div>
        ))}
        <div className="rfq-row">
          <ShellButton size="sm" onClick={() => setLines([...lines, EMPTY_LINE])}>
            {text.create.addLine}
          </ShellButton>
          {hasMixedLines(lines) && (
            <ShellButton size="sm" variant="ghost" onClick={() => setLines(clearEmptyLines(lines))}>
              {text.create.clearEmptyLines}
            </ShellButton>
          )}
        </div>
      </fieldset>
      <fieldset className="rfq-set">
        <legend>{text.create.suppliers}</legend>
        <p className="cat-sub">{text.create.supplierAutoHint}</p>
        {suppliers.length === 1 && <p className="cat-sub">{text.create.supplierCompareHint}</p>}
        <KeywordSupplierSearch onAdd={(s, email) => addSupplier({ name: s.corp_nm, contact_email: email })} />
        {suppliers.map((s, i) => (
          <div key={i} className="rfq-row">
            <input className="cat-input rfq-grow" aria-label={text.create.supplierNamePh} placeholder={text.create.supplierNamePh} value={s.name} onChange={(e) => setSupplier(i, { name: e.target.value })} />
            {s.autoAdded && <span className="cat-badge">{text.create.pick.autoAdded}</span>}
            <input className="cat-input rfq-grow" type="email" aria-label={text.create.supplierEmailPh} placeholder={text.create.supplierEmailPh} value={s.contact_email} onChange={(e) => setSupplier(i, { contact_email: e.target.value })} />
            <ShellButton size="sm" variant="ghost" icon="close" aria-label={removeLabel} onClick={() => setSuppliers(suppliers.filter((_, j) => j !== i))} />
          </div>
        ))}
        <ShellButton size="sm" onClick={() => setSuppliers([...suppliers, EMPTY_SUPPLIER])}>
          {text.create.addSupplier}
        </ShellButton>
      </fieldset>
    </FormDialog>
  );
}

function OfferPicker({ onAdd }: { onAdd: (offer: PriceOffer) => void }) {
  const text = useDictionary().rfq.create.pick;
  const failed = useFailureText();
  const latest = useLatestWins();
  const [query, setQuery] = useState("");
  const [offers, setOffers] = useState<PriceOffer[] | null>(null);
  const [searching, setSearching] = useState(false);
  const [error, setError] = useState("");
  const [source, setSource] = useState<OfferSource | "all">("all");
  const [sort, setSort] = useState<"price" | "name">("price");
  const [open, setOpen] = useState<Set<string>>(new Set());
  const [detail, setDetail] = useState<PriceOffer | null>(null);
  const [browsing, setBrowsing] = useState(false);

  const search = async () => {
    if (!query.trim()) return;
    setSearching(true);
    setError("");
    try {
      const answer = await latest.run(() => searchMaterialPrices(supabase, { search: query }));
      if (!answer.stale) setOffers(answer.value);
    } catch (failure) {
      setError(failed(failure));
    } finally {
      setSearching(false);
    }
  };
  const groups = groupOffers((offers ?? []).filter((o) => source === "all" || o.source === source), sort);

  return (
    <fieldset className="rfq-set">
      <legend>{text.catalogSearch}</legend>
      <div className="rfq-row">
        <input
          className="cat-input rfq-grow"
          type="search"
          aria-label={text.catalogSearch}
          placeholder={text.catalogSearchPh}
          value={query}
          onChange={(e) => setQuery(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && !e.nativeEvent.isComposing) {
              e.preventDefault();
              void search();
            }
          }}
        />
        <ShellButton size="sm" onClick={() => void search()}>
          {text.catalogSearchBtn}
        </ShellButton>
        <ShellButton size="sm" variant="ghost" title={text.browseHint} onClick={() => setBrowsing(true)}>
          {text.browse}
        </ShellButton>
      </div>
      {error && <p className="cat-error" role="alert">{error}</p>}
      {searching ? (
        <p className="cat-sub">{text.searching}</p>
      ) : offers === null ? (
        <p className="cat-sub">{query.trim() ? text.pressSearch : text.prompt}</p>
      ) : offers.length === 0 ? (
        <p className="cat-sub">{text.noResults}</p>
      ) : (
        <>
          <div className="rfq-row">
            {(["all", ...OFFER_SOURCES] as const).map((s) => (
              <button key={s} type="button" className="rfq-chip" aria-pressed={source === s} onClick={() => setSource(s)}>
                {s === "all" ? text.sourceAll : text.source[s]}
              </button>
            ))}
            <select className="cat-input" aria-label={text.sortLabel} value={sort} onChange={(e) => setSort(e.target.value as "price" | "name")}>
              <option value="price">{text.sortPrice}</option>
              <option value="name">{text.sortName}</option>
            </select>
            <span className="cat-sub">{text.productCount(groups.length)}</span>
          </div>
          <ul className="rfq-groups">
            {groups.map((g) => {
              const first = g.offers[0]!;
              const shown = open.has(g.name);
              const meta = [
                priceRange(g.minPrice, g.maxPrice, " ~ "),
                first.unit ? `/ ${first.unit}` : "",
                text.supplierCount(g.supplierCount),
                g.sources.map((s) => text.source[s]).join(" · "),
              ].filter(Boolean);
              return (
                <li key={g.name} className="rfq-group">
                  <div className="rfq-row">
                    <strong className="rfq-grow">{g.name}</strong>
                    {g.hasMas && <span className="cat-badge">MAS</span>}
                    {g.hasExcellent && <span className="cat-badge">{text.excellent}</span>}
                    <ShellButton size="sm" variant="ghost" onClick={() => setDetail(first)}>
                      {text.detail}
                    </ShellButton>
                    <ShellButton size="sm" variant="primary" onClick={() => onAdd(first)}>
                      {text.addToList}
                    </ShellButton>
                  </div>
                  <div className="cat-sub">{meta.join("  ·  ")}</div>
                  {g.offers.length > 1 && (
                    <button type="button" className="rfq-link" onClick={() => setOpen((o) => (shown ? new Set([...o].filter((n) => n !== g.name)) : new Set([...o, g.name])))}>
                      {shown ? text.hideOffers : text.showOffers(g.offers.length)}
                    </button>
                  )}
                  {shown && (
                    <ul className="rfq-offers">
                      {g.offers.map((o, i) => (
                        <li key={i} className="rfq-row">
                          <span className="rfq-grow">{o.corp_nm || text.source[o.source]}</span>
                          {i === 0 && <span className="cat-badge">{text.lowest}</span>}
                          <span className="cat-num">{formatMoney(o.price)}</span>
                          <ShellButton size="sm" variant="ghost" onClick={() => setDetail(o)}>
                            {text.detail}
                          </ShellButton>
                          <ShellButton size="sm" onClick={() => onAdd(o)}>
                            {text.add}
                          </ShellButton>
                        </li>
                      ))}
                    </ul>
                  )}
                </li>
              );
            })}
          </ul>
        </>
      )}
      {browsing && <OfferBrowser query={query} onAdd={onAdd} onDetail={setDetail} onClose={() => setBrowsing(false)} />}
      {detail && <OfferDetailDialog offer={detail} onAdd={() => onAdd(detail)} onClose={() => setDetail(null)} />}
    </fieldset>
  );
}

function KeywordSupplierSearch({ onAdd }: { onAdd: (s: KeywordSupplier, email: string | null) => void }) {
  const text = useDictionary().rfq.create.pick;
  const failed = useFailureText();
  const latest = useLatestWins();
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const [found, setFound] = useState<KeywordSupplier[] | null>(null);
  const [emails, setEmails] = useState<ReadonlyMap<string, string>>(new Map());
  const [error, setError] = useState("");
  const search = async () => {
    setError("");
    try {
      const answer = await latest.run(() => keywordSuppliersWithEmails(supabase, query));
      if (answer.stale) return;
      setFound(answer.value.found);
      setEmails(answer.value.emails);
    } catch (failure) {
      setError(failed(failure));
    }
  };
  return (
    <div className="rfq-keyword">
      <button type="button" className="rfq-link" onClick={() => setOpen(!open)}>
        {open ? text.supplierSearchHide : `+ ${text.supplierSearchOpen}`}
      </button>
      {open && (
        <>
          <div className="rfq-row">
            <input
              className="cat-input rfq-grow"
              type="search"
              aria-label={text.supplierSearch}
              placeholder={text.supplierSearchPh}
              value={query}
              onChange={(e) => setQuery(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === "Enter" && !e.nativeEvent.isComposing) {
                  e.preventDefault();
                  void search();
                }
              }}
            />
            <ShellButton size="sm" onClick={() => void search()}>
              {text.supplierSearchBtn}
            </ShellButton>
          </div>
          {error && <p className="cat-error" role="alert">{error}</p>}
          {found && found.length === 0 && <p className="cat-sub">{text.noResults}</p>}
          {found?.map((s) => (
            <div key={s.corp_nm} className="rfq-row">
              <span className="rfq-grow">{s.corp_nm}</span>
              <span className="cat-sub">{text.productCount(s.product_count)}</span>
              <span className="cat-sub">{priceRange(s.min_price, s.max_price, " – ")}</span>
              <ShellButton size="sm" onClick={() => onAdd(s, (s.matched_supplier_id && emails.get(s.matched_supplier_id)) || null)}>
                {text.add}
              </ShellButton>
            </div>
          ))}
        </>
      )}
    </div>
  );
}
