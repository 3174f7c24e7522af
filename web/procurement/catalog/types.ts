// The catalogue's rows as the backend holds them, and the offers of the public price search.

export const DISCIPLINES = [
  "structural",
  "civil",
  "geotechnical",
  "mep",
  "architectural",
  "landscape",
  "environmental",
  "construction",
  "fence",
  "vertical_transport",
] as const;
export type Discipline = (typeof DISCIPLINES)[number];

export const isDiscipline = (value: unknown): value is Discipline => (DISCIPLINES as readonly unknown[]).includes(value);

export interface MaterialFields {
  name: string;
  spec: string | null;
  model: string | null;
  unit: string | null;
  discipline: string | null;
  category_code: string | null;
  default_unit_price: number | null;
  note: string | null;
}
export interface Material extends MaterialFields {
  id: string;
  org_id: string | null;
}

export interface SupplierFields {
  name: string;
  biz_no: string | null;
  contact_person: string | null;
  phone: string | null;
  email: string | null;
  region: string | null;
  categories: string[];
  note: string | null;
}
export interface Supplier extends SupplierFields {
  id: string;
  org_id: string | null;
}

export type OfferSource = "shopping" | "facility" | "market";
export const OFFER_SOURCES: readonly OfferSource[] = ["shopping", "facility", "market"];

export interface OfferAttachment {
  url: string;
  name: string;
}

export interface PriceOffer {
  source: OfferSource;
  prdct_idnt_no: string | null;
  prdct_clsfc_no: string | null;
  name: string;
  price: number | null;
  unit: string | null;
  discipline: string | null;
  supply_area: string | null;
  vat_included: boolean | null;
  standard_date: string | null;
  corp_nm: string | null;
  mas_yn: string | null;
  excellent_yn: string | null;
  contract_no: string | null;
  supply_region: string | null;
  dlvr_term_days: number | null;
  dlvr_place_nm: string | null;
  delivery_cond: string | null;
  reg_date: string | null;
  image_url: string | null;
  spec_name: string | null;
  origin_nm: string | null;
  contract_begin: string | null;
  contract_end: string | null;
  official_name: string | null;
  official_email: string | null;
  corp_tel: string | null;
  factory_locplc: string | null;
  class_large: string | null;
  class_mid: string | null;
  attachments: OfferAttachment[];
}

export interface KeywordSupplier {
  corp_nm: string;
  product_count: number;
  min_price: number | null;
  max_price: number | null;
  avg_price: number | null;
  regions: string[];
  has_mas: boolean;
  has_excellent: boolean;
  disciplines: string[];
  sample_products: string[];
  matched_supplier_id: string | null;
}
