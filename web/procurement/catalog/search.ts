// The public price search: the typed text and its synonyms as terms, each term a case-blind
// "contains" filter on the mirrors' product names.
import type { SupabaseClient } from "@supabase/supabase-js";
import { fail } from "../../core/backend/answers";
import { facilityOffer, shoppingOffer, type MirrorRow } from "./offers";
import type { PriceOffer } from "./types";

type Client = SupabaseClient | null;

/** Characters of the filter grammar a term must not carry. */
const FILTER_SYNTAX = /[,()*"\\]/gu;

export function sanitizeTerms(terms: readonly string[]): string[] {
  const out: string[] = [];
  for (const term of terms) {
    const clean = term.replace(FILTER_SYNTAX, "").trim();
    if (clean && !out.includes(clean)) out.push(clean);
  }
  return out;
}

/** The "or" filter of one column over the terms, or null when no term is left. */
export function termFilter(column: string, terms: readonly string[]): string | null {
  const clean = sanitizeTerms(terms);
  return clean.length ? clean.map((term) => `${column}.ilike.%${term}%`).join(",") : null;
}

export const clampLimit = (limit: number | undefined): number =>
  Math.min(500, Math.max(1, Math.floor(Number.isFinite(limit) ? (limit as number) : 50)));

/** The trimmed text and the alias of every synonym whose keyword occurs in it. */
export function termsFromSynonyms(text: string, synonyms: readonly { kw: string; alias: string }[]): string[] {
  const trimmed = text.trim();
  if (!trimmed) return [];
  const lower = trimmed.toLowerCase();
  const terms = [trimmed];
  for (const row of synonyms) {
    if (row.kw && lower.includes(row.kw.toLowerCase()) && !terms.includes(row.alias)) terms.push(row.alias);
  }
  return terms;
}

export async function expandSearchTerms(client: Client, text: string): Promise<string[]> {
  const trimmed = text.trim();
  if (!trimmed) return [];
  if (!client) return [trimmed];
  const { data, error } = await client.from("search_synonyms").select("kw,alias").limit(1000);
  return termsFromSynonyms(trimmed, error ? [] : ((data ?? []) as { kw: string; alias: string }[]));
}

export interface PriceSearch {
  search?: string;
  discipline?: string | null;
  limit?: number;
}

export async function searchMaterialPrices(client: Client, { search, discipline, limit }: PriceSearch): Promise<PriceOffer[]> {
  const text = search?.trim() ?? "";
  if (!client || (!text && !discipline)) return [];
  const max = clampLimit(limit);
  const terms = await expandSearchTerms(client, text);
  const shoppingFilter = termFilter("dtl_prdct_nm", terms);
  const facilityFilter = termFilter("prdct_nm", terms);
  // A text of only filter characters leaves no term: the facility prices alone, unfiltered by name.
  const shopping = shoppingFilter
    ? client.from("material_catalog").select("*").order("dtl_prdct_nm").limit(max).or(shoppingFilter)
    : null;
  let facility = client.from("facility_price").select("*").order("prdct_nm").limit(max);
  if (discipline) facility = facility.eq("discipline", discipline);
  if (text && facilityFilter) facility = facility.or(facilityFilter);
  const [a, b] = await Promise.all([shopping, facility]);
  fail(a?.error);
  fail(b.error);
  return [...((a?.data ?? []) as MirrorRow[]).map(shoppingOffer), ...((b.data ?? []) as MirrorRow[]).map(facilityOffer)];
}
