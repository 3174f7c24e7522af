// The organisation's supplier directory.
import { useCallback, useState } from "react";
import { supabase } from "../../core/backend/client";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import type { Translator } from "../../text/translator";
import { useDebouncedValue } from "../latest";
import { CatalogFormDialog, type FormFieldSpec } from "./CatalogFormDialog";
import { EMPTY_SUPPLIER_FORM, supplierFieldsOf, supplierFormOf, type SupplierForm } from "./forms";
import { createSupplier, deleteSupplier, listSuppliers, updateSupplier, type CatalogOwner } from "./service";
import type { Supplier, SupplierFields } from "./types";
import { useCatalogDialog } from "./useCatalogDialog";
import { useCatalogList } from "./useCatalogList";

export function SuppliersTab({ t, owner }: { t: Translator; owner: CatalogOwner }) {
  const [typed, setTyped] = useState("");
  const search = useDebouncedValue(typed, 300);
  const load = useCallback(() => listSuppliers(supabase, owner, { search }), [owner, search]);
  const list = useCatalogList(load, (id) => deleteSupplier(supabase, id), t);

  const editor = useCatalogDialog<Supplier, SupplierForm, SupplierFields>({
    t,
    empty: EMPTY_SUPPLIER_FORM,
    formOf: supplierFormOf,
    check: supplierFieldsOf,
    create: (fields) => createSupplier(supabase, owner, fields),
    update: (id, fields) => updateSupplier(supabase, id, fields),
    saved: list.reload,
  });
  const { dialog, open } = editor;

  const fields: FormFieldSpec<keyof SupplierForm>[] = [
    { key: "name", label: t("cat_sup_name"), placeholder: t("cat_sup_name_ph") },
    { key: "biz_no", label: t("cat_sup_biz_no"), placeholder: t("cat_sup_biz_no_ph") },
    { key: "region", label: t("cat_sup_region"), placeholder: t("cat_sup_region_ph") },
    { key: "contact_person", label: t("cat_sup_contact_person"), placeholder: t("cat_sup_contact_ph") },
    { key: "phone", label: t("cat_sup_phone"), placeholder: t("cat_sup_phone_ph") },
    { key: "email", label: t("cat_sup_email"), placeholder: t("cat_sup_email_ph"), type: "email" },
    { key: "categories", label: t("cat_sup_categories"), placeholder: t("cat_sup_categories_ph") },
    { key: "note", label: t("cat_sup_note"), placeholder: t("cat_sup_note_ph") },
  ];

  return (
    <section className="cat-tab" aria-label={t("cat_tab_suppliers")}>
      <div className="cat-toolbar">
        <input className="cat-input" type="search" placeholder={t("cat_sup_search_ph")} aria-label={t("cat_sup_search_ph")} value={typed} onChange={(e) => setTyped(e.target.value)} />
        <ShellButton variant="primary" icon="plus" onClick={() => open(null)}>
          {t("cat_sup_new")}
        </ShellButton>
      </div>
      {list.error && (
        <p className="cat-error" role="alert">
          {list.error}
        </p>
      )}
      {list.rows && list.rows.length === 0 ? (
        <p className="cat-empty">{t(search.trim() ? "cat_no_results" : "cat_sup_empty")}</p>
      ) : (
        <table className="cat-table">
          <thead>
            <tr>
              {["cat_sup_name", "cat_sup_biz_no", "cat_sup_contact_person", "cat_sup_phone", "cat_sup_region", "cat_sup_categories"].map((key) => (
                <th key={key}>{t(key)}</th>
              ))}
              <th />
            </tr>
          </thead>
          <tbody>
            {(list.rows ?? []).map((s) => (
              <tr key={s.id}>
                <td>
                  <strong>{s.name}</strong>
                  {s.email && <div className="cat-sub">{s.email}</div>}
                </td>
                <td>{s.biz_no}</td>
                <td>{s.contact_person}</td>
                <td>{s.phone}</td>
                <td>{s.region}</td>
                <td>{s.categories.join(", ")}</td>
                <td className="cat-actions">
                  <ShellButton size="sm" variant="ghost" onClick={() => open(s)}>
                    {t("cat_edit")}
                  </ShellButton>
                  <ShellButton size="sm" variant="ghost" busy={list.deletingId === s.id} onClick={() => void list.askDelete(s)}>
                    {t("cat_delete")}
                  </ShellButton>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <CatalogFormDialog
        open={dialog !== null}
        title={t(dialog?.editing ? "cat_sup_edit_title" : "cat_sup_new_title")}
        t={t}
        fields={fields}
        values={dialog?.form ?? EMPTY_SUPPLIER_FORM}
        onChange={editor.setField}
        onClose={editor.close}
        onSubmit={() => void editor.save()}
        busy={editor.saving}
        error={editor.error}
      />
    </section>
  );
}
