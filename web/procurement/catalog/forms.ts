// The material and supplier dialogs' rules: texts trimmed, blanks to null, prices checked.
import type { Translator } from "../../text/translator";
import type { MaterialFields, SupplierFields } from "./types";

export const blankToNull = (text: string): string | null => (text.trim() ? text.trim() : null);

/** A discipline's label, or the value itself when the dictionary has no text for it. */
export function disciplineLabel(t: Translator, value: string): string {
  const key = `cat_disc_${value}`;
  const text = t(key);
  return text === key || !text ? value : text;
}

export type MaterialForm = Record<"name" | "spec" | "model" | "unit" | "price" | "discipline" | "category_code" | "note", string>;

export const EMPTY_MATERIAL_FORM: MaterialForm = { name: "", spec: "", model: "", unit: "", price: "", discipline: "", category_code: "", note: "" };

export function materialFormOf(m: MaterialFields): MaterialForm {
  return {
    name: m.name,
    spec: m.spec ?? "",
    model: m.model ?? "",
    unit: m.unit ?? "",
    price: m.default_unit_price === null ? "" : String(m.default_unit_price),
    discipline: m.discipline ?? "",
    category_code: m.category_code ?? "",
    note: m.note ?? "",
  };
}

export type FormCheck<T> = { ok: true; fields: T } | { ok: false; errorKey: string };

export function materialFieldsOf(form: MaterialForm): FormCheck<MaterialFields> {
  if (!form.name.trim()) return { ok: false, errorKey: "cat_err_name_required" };
  let price: number | null = null;
  if (form.price.trim()) {
    price = Number(form.price.trim());
    if (!Number.isFinite(price) || price < 0) return { ok: false, errorKey: "cat_err_price_invalid" };
  }
  return {
    ok: true,
    fields: {
      name: form.name.trim(),
      spec: blankToNull(form.spec),
      model: blankToNull(form.model),
      unit: blankToNull(form.unit),
      discipline: blankToNull(form.discipline),
      category_code: blankToNull(form.category_code),
      default_unit_price: price,
      note: blankToNull(form.note),
    },
  };
}

export type SupplierForm = Record<"name" | "biz_no" | "region" | "contact_person" | "phone" | "email" | "categories" | "note", string>;
export const EMPTY_SUPPLIER_FORM: SupplierForm = { name: "", biz_no: "", region: "", contact_person: "", phone: "", email: "", categories: "", note: "" };

export const splitCategories = (text: string): string[] => text.split(",").map((c) => c.trim()).filter(Boolean);

export function supplierFormOf(s: SupplierFields): SupplierForm {
  return {
    name: s.name,
    biz_no: s.biz_no ?? "",
    region: s.region ?? "",
    contact_person: s.contact_person ?? "",
    phone: s.phone ?? "",
    email: s.email ?? "",
    categories: s.categories.join(", "),
    note: s.note ?? "",
  };
}

export function supplierFieldsOf(form: SupplierForm): FormCheck<SupplierFields> {
  if (!form.name.trim()) return { ok: false, errorKey: "cat_err_name_required" };
  return {
    ok: true,
    fields: {
      name: form.name.trim(),
      biz_no: blankToNull(form.biz_no),
      region: blankToNull(form.region),
      contact_person: blankToNull(form.contact_person),
      phone: blankToNull(form.phone),
      email: blankToNull(form.email),
      categories: splitCategories(form.categories),
      note: blankToNull(form.note),
    },
  };
}
