// A material pin's payload read defensively, its price text, and the quote request it starts.
import type { MaterialPayload } from "../markup";
import type { MaterialOfferHit } from "./services";

export type MaterialSource = "catalog" | "manual";

export interface Material extends MaterialPayload {
  kind: "material";
  materialName: string;
  spec?: string;
  unit?: string;
  /** Won. */
  unitPrice?: number;
  supplierName?: string;
  /** Public-procurement product identification number. */
  prdctIdntNo?: string;
  source?: MaterialSource;
}

const TEXT_FIELDS = ["spec", "unit", "supplierName", "prdctIdntNo"] as const;

const text = (value: unknown): string | undefined => (typeof value === "string" && value.trim() ? value.trim() : undefined);

/** The material of a payload: trimmed texts, finite numbers; nothing unless it is a material with a name. */
export function normalizeMaterialPayload(payload: unknown): Material | null {
  if (!payload || typeof payload !== "object") return null;
  const raw = payload as Record<string, unknown>;
  const materialName = text(raw.materialName);
  if (raw.kind !== "material" || !materialName) return null;
  const material: Material = { kind: "material", materialName };
  for (const field of TEXT_FIELDS) {
    const value = text(raw[field]);
    if (value) material[field] = value;
  }
  if (typeof raw.unitPrice === "number" && Number.isFinite(raw.unitPrice)) material.unitPrice = raw.unitPrice;
  if (raw.source === "catalog" || raw.source === "manual") material.source = raw.source;
  return material;
}

/** A typed unit price: commas removed; nothing for a blank or a text that is no number. */
export function readUnitPrice(typed: string): number | undefined {
  const plain = typed.replace(/,/g, "").trim();
  if (!plain) return undefined;
  const value = Number(plain);
  return Number.isFinite(value) ? value : undefined;
}

/** A manual assignment from the form's texts; blank fields are left out. */
export function manualMaterial(fields: { materialName: string; spec: string; unit: string; unitPrice: string; supplierName: string }): Material | null {
  return normalizeMaterialPayload({ ...fields, kind: "material", source: "manual", unitPrice: readUnitPrice(fields.unitPrice) });
}

/** A picked search result as the pin's material; nothing for a result without a name. */
export function catalogMaterial(hit: MaterialOfferHit): Material | null {
  return normalizeMaterialPayload({
    kind: "material",
    materialName: hit.name,
    source: "catalog",
    unit: hit.unit,
    unitPrice: hit.price,
    supplierName: hit.supplierName,
    prdctIdntNo: hit.prdctIdntNo,
  });
}

export const formatWon = (value: number, won: string): string => `${value.toLocaleString("ko-KR")}${won}`;

/** A "tel:" link keeping only digits, "+" and "-"; nothing when no digit is left. */
export function telHref(phone: string | null | undefined): string | null {
  const kept = (phone ?? "").replace(/[^0-9+-]/g, "");
  return /\d/.test(kept) ? `tel:${kept}` : null;
}

/** A "mailto:" link with the address percent-encoded (the "@" kept readable). */
export function mailtoHref(email: string | null | undefined): string | null {
  const address = (email ?? "").trim();
  return address ? `mailto:${encodeURIComponent(address).replace(/%40/g, "@")}` : null;
}

export interface SupplierContact {
  name: string;
  contactPerson?: string | null;
  phone?: string | null;
  email?: string | null;
}

/** The supplier named exactly so (ignoring case), else the first found, else none. */
export function pickSupplier(name: string, found: readonly SupplierContact[]): SupplierContact | null {
  const wanted = name.trim().toLowerCase();
  return found.find((s) => s.name.trim().toLowerCase() === wanted) ?? found[0] ?? null;
}

export interface MaterialRfqDraft {
  title: string;
  lines: { material_name: string; qty: null; unit?: string }[];
  suppliers: { name: string; contact_email?: string; contact_phone?: string }[];
}

/** The quote request of a pin: one line for its material, one supplier (the matched one, else the pin's). */
export function buildMaterialRfqDraft(material: Pick<Material, "materialName" | "unit" | "supplierName"> | null, supplier: SupplierContact | null): MaterialRfqDraft {
  const name = material?.materialName?.trim() ?? "";
  const unit = text(material?.unit);
  const supplierName = text(supplier?.name) ?? text(material?.supplierName);
  const email = text(supplier?.email);
  const phone = text(supplier?.phone);
  return {
    title: `자재 견적 — ${name || "미지정"}`,
    lines: name ? [{ material_name: name, qty: null, ...(unit ? { unit } : {}) }] : [],
    suppliers: supplierName ? [{ name: supplierName, ...(email ? { contact_email: email } : {}), ...(phone ? { contact_phone: phone } : {}) }] : [],
  };
}
