// Rows of the price mirrors turned into offers, and an offer turned into a catalogue material.
import { isDiscipline, type MaterialFields, type OfferAttachment, type PriceOffer } from "./types";
import type { MaterialOfferHit } from "../../markups/materialPin/services";
import { safeHttpUrl } from "../../core/links";

export type MirrorRow = Record<string, unknown>;

const text = (value: unknown): string | null => (typeof value === "string" ? value : null);
const num = (value: unknown): number | null => {
  const n = typeof value === "string" && value.trim() !== "" ? Number(value) : value;
  return typeof n === "number" && Number.isFinite(n) ? n : null;
};
/** A raw field is kept only when it is a non-blank text, trimmed. */
const rawText = (raw: MirrorRow, key: string): string | null => {
  const value = raw[key];
  return typeof value === "string" && value.trim() !== "" ? value.trim() : null;
};

function attachmentsOf(raw: MirrorRow): OfferAttachment[] {
  const out: OfferAttachment[] = [];
  for (let n = 1; n <= 5; n++) {
    const url = safeHttpUrl(rawText(raw, `specDocAtchFileNmUrl${n}`));
    if (url) out.push({ url, name: rawText(raw, `specDocAtchFileNm${n}`) ?? `첨부 ${n}` });
  }
  return out;
}

type ShoppingDetails = "image_url" | "spec_name" | "origin_nm" | "contract_begin" | "contract_end" | "official_name"
  | "official_email" | "corp_tel" | "factory_locplc" | "class_large" | "class_mid";
const BLANK_SHOPPING: Pick<PriceOffer, ShoppingDetails> = {
  image_url: null,
  spec_name: null,
  origin_nm: null,
  contract_begin: null,
  contract_end: null,
  official_name: null,
  official_email: null,
  corp_tel: null,
  factory_locplc: null,
  class_large: null,
  class_mid: null,
};

export function shoppingOffer(row: MirrorRow): PriceOffer {
  const raw = row.raw && typeof row.raw === "object" && !Array.isArray(row.raw) ? (row.raw as MirrorRow) : {};
  return {
    source: "shopping",
    prdct_idnt_no: text(row.prdct_idnt_no),
    prdct_clsfc_no: text(row.prdct_clsfc_no),
    name: text(row.dtl_prdct_nm) ?? "",
    price: num(row.contract_unit_price),
    unit: text(row.unit),
    discipline: text(row.discipline),
    supply_area: null,
    vat_included: null,
    standard_date: null,
    corp_nm: text(row.corp_nm),
    mas_yn: text(row.mas_yn),
    excellent_yn: text(row.excellent_yn),
    contract_no: text(row.contract_no),
    supply_region: text(row.supply_region),
    dlvr_term_days: num(row.dlvr_term_days),
    dlvr_place_nm: text(row.dlvr_place_nm),
    delivery_cond: text(row.delivery_cond),
    reg_date: text(row.reg_date),
    image_url: safeHttpUrl(rawText(raw, "prdctImgUrl")),
    spec_name: rawText(raw, "prdctSpecNm"),
    origin_nm: rawText(raw, "prdctOrgplceNm"),
    contract_begin: rawText(raw, "cntrctBgnDate"),
    contract_end: rawText(raw, "cntrctEndDate"),
    official_name: rawText(raw, "cntrctOfclNm"),
    official_email: rawText(raw, "cntrctOfclEmail"),
    corp_tel: rawText(raw, "splyCorpChrgDeptTelNo"),
    factory_locplc: rawText(raw, "fctryLocplc"),
    class_large: rawText(raw, "prdctLrgclsfcNm"),
    class_mid: rawText(raw, "prdctMidclsfcNm"),
    attachments: attachmentsOf(raw),
  };
}

export function facilityOffer(row: MirrorRow): PriceOffer {
  return {
    source: row.price_kind === "market" ? "market" : "facility",
    prdct_idnt_no: text(row.prdct_idnt_no),
    prdct_clsfc_no: text(row.prdct_clsfc_no),
    name: text(row.prdct_nm) ?? "",
    price: num(row.price),
    unit: text(row.unit),
    discipline: text(row.discipline),
    supply_area: text(row.supply_area),
    vat_included: typeof row.vat_included === "boolean" ? row.vat_included : null,
    standard_date: text(row.standard_date),
    corp_nm: null,
    mas_yn: null,
    excellent_yn: null,
    contract_no: null,
    supply_region: null,
    dlvr_term_days: null,
    dlvr_place_nm: null,
    delivery_cond: null,
    reg_date: null,
    ...BLANK_SHOPPING,
    attachments: [],
  };
}

export function materialFromOffer(offer: PriceOffer): MaterialFields {
  return {
    name: offer.name,
    spec: null,
    model: null,
    unit: offer.unit,
    discipline: isDiscipline(offer.discipline) ? offer.discipline : null,
    category_code: offer.prdct_clsfc_no,
    default_unit_price: offer.price,
    note: `G2B ${offer.source}${offer.prdct_idnt_no ? ` #${offer.prdct_idnt_no}` : ""}`,
  };
}

/** An offer as a material pin shows and assigns it; absent fields left out. */
export function offerHit(offer: PriceOffer): MaterialOfferHit {
  return {
    name: offer.name,
    ...(offer.price !== null ? { price: offer.price } : {}),
    ...(offer.unit ? { unit: offer.unit } : {}),
    ...(offer.corp_nm ? { supplierName: offer.corp_nm } : {}),
    ...(offer.prdct_idnt_no ? { prdctIdntNo: offer.prdct_idnt_no } : {}),
  };
}

/** One offer row among others: source, product (or name), date, supplier and contract. */
export function offerKey(offer: PriceOffer): string {
  return [offer.source, offer.prdct_idnt_no ?? offer.name, offer.standard_date ?? "", offer.corp_nm ?? "", offer.contract_no ?? ""].join("|");
}

export const hasMas = (offer: PriceOffer) => offer.mas_yn === "Y";
export const hasExcellent = (offer: PriceOffer) => offer.excellent_yn === "Y";
