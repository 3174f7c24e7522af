// One public offer in full. Its image and links come from outside: images load without a
// referrer and hide when they fail, links are http(s) only and open apart from this page.
import { useId, useState } from "react";
import { Panel } from "../../core/ui/shell/Panel";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { ShellModal } from "../../core/ui/shell/ShellModal";
import { useDictionary } from "../../text/lang";
import { hasExcellent, hasMas } from "../catalog/offers";
import type { PriceOffer } from "../catalog/types";
import { formatMoney } from "../money";

export function OfferDetailDialog({ offer, onAdd, onClose }: { offer: PriceOffer; onAdd: () => void; onClose: () => void }) {
  const text = useDictionary().rfq.create.pick;
  const titleId = useId();
  const [imageFailed, setImageFailed] = useState(false);
  const join = (parts: (string | null)[], by: string) => parts.filter((p): p is string => !!p).join(by) || null;
  const fields: [string, string | null][] = [
    [text.f.corp, offer.corp_nm],
    [text.f.region, offer.supply_region ?? offer.supply_area],
    [text.f.contract, offer.contract_no],
    [text.f.dlvrTerm, offer.dlvr_term_days === null ? null : text.days(offer.dlvr_term_days)],
    [text.f.dlvrPlace, offer.dlvr_place_nm],
    [text.f.dlvrCond, offer.delivery_cond],
    [text.f.idnt, offer.prdct_idnt_no],
    [text.f.clsfc, offer.prdct_clsfc_no],
    [text.f.stdDate, offer.standard_date ?? offer.reg_date],
    [text.f.contractTerm, offer.contract_begin || offer.contract_end ? `${offer.contract_begin ?? ""} ~ ${offer.contract_end ?? ""}` : null],
    [text.f.origin, offer.origin_nm],
    [text.f.clazz, join([offer.class_large, offer.class_mid], " · ")],
    [text.f.official, join([offer.official_name, offer.official_email], " · ")],
    [text.f.tel, offer.corp_tel],
    [text.f.factory, offer.factory_locplc],
  ];
  return (
    <ShellModal open onClose={onClose} labelledBy={titleId}>
      <Panel title={text.detailTitle} titleId={titleId} onClose={onClose}>
        <div className="rfq-detail">
          {offer.image_url && !imageFailed && <img src={offer.image_url} alt="" referrerPolicy="no-referrer" onError={() => setImageFailed(true)} className="rfq-detail__image" />}
          <h3>{offer.name || "—"}</h3>
          {offer.spec_name && <p className="cat-sub">{offer.spec_name}</p>}
          <p>
            <strong>{formatMoney(offer.price)}</strong>
            {offer.unit ? ` / ${offer.unit}` : ""}
          </p>
          <div className="rfq-row">
            <span className="cat-badge">{text.source[offer.source]}</span>
            {hasMas(offer) && <span className="cat-badge">MAS</span>}
            {hasExcellent(offer) && <span className="cat-badge">{text.excellent}</span>}
            {offer.vat_included !== null && <span className="cat-badge">{offer.vat_included ? text.vatIncluded : text.vatExcluded}</span>}
          </div>
          <dl className="cat-card__meta">
            {fields
              .filter(([, value]) => value && value.trim())
              .map(([label, value]) => (
                <div key={label} className="rfq-detail__field">
                  <dt>{label}</dt>
                  <dd>{value}</dd>
                </div>
              ))}
          </dl>
          {offer.attachments.length > 0 && (
            <>
              <h4>{text.attachments}</h4>
              <ul className="rfq-list">
                {offer.attachments.map((a) => (
                  <li key={a.url}>
                    <a href={a.url} target="_blank" rel="noopener noreferrer">
                      {a.name}
                    </a>
                  </li>
                ))}
              </ul>
            </>
          )}
          <p className="cat-sub">{text.detailNote}</p>
          <ShellButton
            variant="primary"
            onClick={() => {
              onAdd();
              onClose();
            }}
          >
            {text.addToList}
          </ShellButton>
        </div>
      </Panel>
    </ShellModal>
  );
}
