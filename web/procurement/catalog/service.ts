// The organisation's materials and suppliers, and the keyword supplier statistics.
import type { SupabaseClient } from "@supabase/supabase-js";
import { fail } from "../../core/backend/answers";
import { requireClient } from "../../core/backend/client";
import { readAllPages } from "../../core/backend/pages";
import type { KeywordSupplier, Material, MaterialFields, Supplier, SupplierFields } from "./types";

type Client = SupabaseClient | null;

const escapeLike = (text: string) => text.replace(/[\\%_]/gu, (c) => `\\${c}`);

/** Which rows a list shows: one organisation's, or the caller's personal ones. */
export type CatalogOwner = { orgId: string | null };

/** Null owner: every row the caller may read, whoever holds it. */
async function listRows<T>(client: Client, table: string, owner: CatalogOwner | null, filter: { search?: string; discipline?: string | null }) {
  if (!client) return [];
  return readAllPages<T>((from, to) => {
    let q = client.from(table).select("*");
    if (owner) q = owner.orgId ? q.eq("org_id", owner.orgId) : q.is("org_id", null);
    const search = filter.search?.trim();
    if (search) q = q.ilike("name", `%${escapeLike(search)}%`);
    if (filter.discipline) q = q.eq("discipline", filter.discipline);
    return q.order("name").order("id").range(from, to);
  });
}

async function insertRow<T>(client: Client, table: string, fields: object, owner: CatalogOwner): Promise<T> {
  const { data, error } = await requireClient(client).from(table).insert({ ...fields, org_id: owner.orgId }).select("*").single();
  fail(error);
  return data as T;
}

async function updateRow<T>(client: Client, table: string, id: string, changes: object): Promise<T> {
  const { data, error } = await requireClient(client).from(table).update(changes).eq("id", id).select("*").single();
  fail(error);
  return data as T;
}

async function deleteRow(client: Client, table: string, id: string, missing: string): Promise<void> {
  const { data, error } = await requireClient(client).from(table).delete().eq("id", id).select("id");
  fail(error);
  if (!data || data.length === 0) throw new Error(missing);
}

const MATERIAL_KEYS = ["name", "spec", "model", "unit", "discipline", "category_code", "default_unit_price", "note"] as const;
const SUPPLIER_KEYS = ["name", "biz_no", "contact_person", "phone", "email", "region", "categories", "note"] as const;

function pick<K extends string>(keys: readonly K[], fields: Partial<Record<K, unknown>>, fill: boolean) {
  const out: Partial<Record<K, unknown>> = {};
  for (const key of keys) {
    if (key in fields) out[key] = fields[key];
    else if (fill) out[key] = null;
  }
  return out;
}

export const listMaterials = (client: Client, owner: CatalogOwner, filter: { discipline?: string | null; search?: string } = {}) =>
  listRows<Material>(client, "materials", owner, filter);
export const createMaterial = (client: Client, owner: CatalogOwner, fields: Partial<MaterialFields> & { name: string }) =>
  insertRow<Material>(client, "materials", pick(MATERIAL_KEYS, fields, true), owner);
export const updateMaterial = (client: Client, id: string, changes: Partial<MaterialFields>) =>
  updateRow<Material>(client, "materials", id, pick(MATERIAL_KEYS, changes, false));
export const deleteMaterial = (client: Client, id: string) => deleteRow(client, "materials", id, "Material not found or already deleted");

export const listSuppliers = (client: Client, owner: CatalogOwner, filter: { search?: string } = {}) =>
  listRows<Supplier>(client, "suppliers", owner, filter);
/** Suppliers of every directory the caller may read (organisations and personal) by name. */
export const findReadableSuppliers = (client: Client, search: string) => listRows<Supplier>(client, "suppliers", null, { search });
export const createSupplier = (client: Client, owner: CatalogOwner, fields: Partial<SupplierFields> & { name: string }) =>
  insertRow<Supplier>(client, "suppliers", { ...pick(SUPPLIER_KEYS, fields, true), categories: fields.categories ?? [] }, owner);
export const updateSupplier = (client: Client, id: string, changes: Partial<SupplierFields>) =>
  updateRow<Supplier>(client, "suppliers", id, pick(SUPPLIER_KEYS, changes, false));
export const deleteSupplier = (client: Client, id: string) => deleteRow(client, "suppliers", id, "Supplier not found or already deleted");

export async function suppliersForKeyword(client: Client, text: string): Promise<KeywordSupplier[]> {
  const query = text.trim();
  if (!client || !query) return [];
  const { data, error } = await client.rpc("suppliers_for_keyword", { p_query: query });
  fail(error);
  return (data ?? []) as KeywordSupplier[];
}

const ID_CHUNK = 100;

/** The keyword's suppliers with the e-mail of each one's matched directory supplier, read from
 *  every directory the caller may read; a failed directory read leaves the e-mails out. */
export async function keywordSuppliersWithEmails(
  client: Client,
  text: string,
): Promise<{ found: KeywordSupplier[]; emails: Map<string, string> }> {
  const found = await suppliersForKeyword(client, text);
  const ids = [...new Set(found.flatMap((s) => (s.matched_supplier_id ? [s.matched_supplier_id] : [])))];
  const emails = new Map<string, string>();
  if (!client) return { found, emails };
  try {
    for (let i = 0; i < ids.length; i += ID_CHUNK) {
      const { data, error } = await client.from("suppliers").select("id,email").in("id", ids.slice(i, i + ID_CHUNK));
      if (error) break;
      for (const row of (data ?? []) as { id: string; email: string | null }[]) {
        if (row.email?.trim()) emails.set(row.id, row.email.trim());
      }
    }
  } catch {
    // The request can still go out; those suppliers get no e-mail.
  }
  return { found, emails };
}
