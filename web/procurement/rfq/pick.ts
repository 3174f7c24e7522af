// How the create dialog gathers lines and suppliers from the price search and the finder.
import { companyKey } from "../companyKey";
import { hasExcellent, hasMas } from "../catalog/offers";
import { OFFER_SOURCES, type OfferSource, type PriceOffer } from "../catalog/types";

const byPriceMissingLast = (a: number | null, b: number | null) => (a === null ? (b === null ? 0 : 1) : b === null ? -1 : a - b);
const KO = new Intl.Collator("ko");

export interface OfferGroup {
  name: string;
  offers: PriceOffer[];
  minPrice: number | null;
  maxPrice: number | null;
  supplierCount: number;
  sources: OfferSource[];
  hasMas: boolean;
  hasExcellent: boolean;
}

const groupName = (name: string) => name.replace(/\s+/gu, " ").trim().toLowerCase();

export function groupOffers(offers: readonly PriceOffer[], sort: "name" | "price"): OfferGroup[] {
  const groups = new Map<string, PriceOffer[]>();
  for (const offer of offers) {
    const key = groupName(offer.name);
    groups.set(key, [...(groups.get(key) ?? []), offer]);
  }
  const out = [...groups.values()].map((list): OfferGroup => {
    const sorted = [...list].sort((a, b) => byPriceMissingLast(a.price, b.price));
    const prices = sorted.flatMap((o) => (o.price === null ? [] : [o.price]));
    const companies = new Set(sorted.flatMap((o) => (o.corp_nm?.trim() ? [companyKey(o.corp_nm)] : [])));
    return {
      name: sorted[0]!.name || "—",
      offers: sorted,
      minPrice: prices.length ? Math.min(...prices) : null,
      maxPrice: prices.length ? Math.max(...prices) : null,
      supplierCount: companies.size,
      sources: OFFER_SOURCES.filter((s) => sorted.some((o) => o.source === s)),
      hasMas: sorted.some(hasMas),
      hasExcellent: sorted.some(hasExcellent),
    };
  });
  return out.sort(sort === "name" ? (a, b) => KO.compare(a.name, b.name) : (a, b) => byPriceMissingLast(a.minPrice, b.minPrice));
}

export interface BrowseFilter {
  source: OfferSource | "all";
  company: string;
  minPrice: number | null;
  maxPrice: number | null;
  masOnly: boolean;
  excellentOnly: boolean;
  sort: "name" | "price";
}
export const NO_BROWSE_FILTER: BrowseFilter = { source: "all", company: "", minPrice: null, maxPrice: null, masOnly: false, excellentOnly: false, sort: "price" };

export function browseOffers(offers: readonly PriceOffer[], f: BrowseFilter): PriceOffer[] {
  const company = companyKey(f.company);
  const bounded = f.minPrice !== null || f.maxPrice !== null;
  return offers
    .filter(
      (o) =>
        (f.source === "all" || o.source === f.source) &&
        (!company || companyKey(o.corp_nm).includes(company)) &&
        (!f.masOnly || hasMas(o)) &&
        (!f.excellentOnly || hasExcellent(o)) &&
        (!bounded || (o.price !== null && (f.minPrice === null || o.price >= f.minPrice) && (f.maxPrice === null || o.price <= f.maxPrice))),
    )
    .sort(f.sort === "name" ? (a, b) => KO.compare(a.name, b.name) : (a, b) => byPriceMissingLast(a.price, b.price));
}

export interface DraftLine {
  material_name: string;
  qty: string;
  unit: string;
}
export interface DraftSupplier {
  name: string;
  contact_email: string;
  contact_phone: string;
  autoAdded?: boolean;
}

export const EMPTY_LINE: DraftLine = { material_name: "", qty: "", unit: "" };
const isEmptyLine = (line: DraftLine) => !line.material_name.trim() && !line.qty.trim() && !line.unit.trim();

/** The filled lines, or one empty line when none is filled. */
export function clearEmptyLines(lines: readonly DraftLine[]): DraftLine[] {
  const filled = lines.filter((line) => !isEmptyLine(line));
  return filled.length ? filled : [EMPTY_LINE];
}
export const hasMixedLines = (lines: readonly DraftLine[]) => lines.some(isEmptyLine) && lines.some((l) => !isEmptyLine(l));

export function addOfferLine(lines: readonly DraftLine[], offer: PriceOffer): DraftLine[] {
  const line: DraftLine = { material_name: offer.name, qty: "", unit: offer.unit ?? "" };
  return lines.length === 1 && isEmptyLine(lines[0]!) ? [line] : [...lines, line];
}

export type SupplierMerge = { suppliers: DraftSupplier[]; note: { kind: "added" | "already"; name: string } | null };

/** Merges a supplier by company key: a new company is appended, a known one without e-mail takes the new e-mail. */
export function mergeSupplier(suppliers: readonly DraftSupplier[], incoming: { name: string; contact_email?: string | null; contact_phone?: string | null }): SupplierMerge {
  const name = incoming.name.trim();
  if (!name) return { suppliers: [...suppliers], note: null };
  const email = incoming.contact_email?.trim() ?? "";
  const phone = incoming.contact_phone?.trim() ?? "";
  const key = companyKey(name);
  const index = suppliers.findIndex((s) => companyKey(s.name) === key);
  if (index < 0) {
    return { suppliers: [...suppliers, { name, contact_email: email, contact_phone: phone, autoAdded: true }], note: { kind: "added", name } };
  }
  const known = suppliers[index]!;
  if (!known.contact_email.trim() && email) {
    const next = [...suppliers];
    next[index] = { ...known, contact_email: email };
    return { suppliers: next, note: null };
  }
  return { suppliers: [...suppliers], note: { kind: "already", name: known.name } };
}

export const offerSupplier = (offer: PriceOffer) => ({ name: offer.corp_nm ?? "", contact_email: offer.official_email, contact_phone: offer.corp_tel });
