// The organisation's materials, with the public prices beside them on request.
import { useCallback, useEffect, useState } from "react";
import { supabase } from "../../core/backend/client";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import type { Translator } from "../../text/translator";
import { useDebouncedValue, useLatestWins } from "../latest";
import { formatMoney } from "../money";
import { CatalogFormDialog, type FormFieldSpec } from "./CatalogFormDialog";
import { disciplineLabel, EMPTY_MATERIAL_FORM, materialFieldsOf, materialFormOf, type MaterialForm } from "./forms";
import { materialFromOffer, offerKey } from "./offers";
import { searchMaterialPrices } from "./search";
import { createMaterial, deleteMaterial, listMaterials, updateMaterial, type CatalogOwner } from "./service";
import { DISCIPLINES, type Material, type MaterialFields, type PriceOffer } from "./types";
import { useCatalogDialog } from "./useCatalogDialog";
import { useCatalogList } from "./useCatalogList";
import { failureText } from "../failure";

export function DisciplineSelect({ t, value, onChange, noneKey, id }: { t: Translator; value: string; onChange: (v: string) => void; noneKey: string; id?: string }) {
  return (
    <select id={id} className="cat-input" value={value} onChange={(event) => onChange(event.target.value)} aria-label={t("cat_mat_discipline")}>
      <option value="">{t(noneKey)}</option>
      {DISCIPLINES.map((d) => (
        <option key={d} value={d}>
          {disciplineLabel(t, d)}
        </option>
      ))}
    </select>
  );
}

export function MaterialsTab({ t, owner }: { t: Translator; owner: CatalogOwner }) {
  const [typed, setTyped] = useState("");
  const search = useDebouncedValue(typed, 300);
  const [discipline, setDiscipline] = useState("");
  const [showPublic, setShowPublic] = useState(false);

  const load = useCallback(() => listMaterials(supabase, owner, { search, discipline: discipline || null }), [owner, search, discipline]);
  const list = useCatalogList(load, (id) => deleteMaterial(supabase, id), t);
  const filtered = !!search.trim() || !!discipline;

  const editor = useCatalogDialog<Material, MaterialForm, MaterialFields>({
    t,
    empty: EMPTY_MATERIAL_FORM,
    formOf: materialFormOf,
    check: materialFieldsOf,
    create: (fields) => createMaterial(supabase, owner, fields),
    update: (id, fields) => updateMaterial(supabase, id, fields),
    saved: list.reload,
  });
  const { dialog } = editor;

  const fields: FormFieldSpec<keyof MaterialForm>[] = [
    { key: "name", label: t("cat_mat_name"), placeholder: t("cat_mat_name_ph") },
    { key: "spec", label: t("cat_mat_spec"), placeholder: t("cat_mat_spec_ph") },
    { key: "model", label: t("cat_mat_model"), placeholder: t("cat_mat_model_ph") },
    { key: "unit", label: t("cat_mat_unit"), placeholder: t("cat_mat_unit_ph") },
    { key: "price", label: t("cat_mat_price"), placeholder: t("cat_mat_price_ph"), type: "number" },
    {
      key: "discipline",
      label: t("cat_mat_discipline"),
      control: dialog && (
        <DisciplineSelect id="cat-f-discipline" t={t} noneKey="cat_disc_none" value={dialog.form.discipline} onChange={(v) => editor.setField("discipline", v)} />
      ),
    },
    { key: "category_code", label: t("cat_mat_category"), placeholder: t("cat_mat_category_ph") },
    { key: "note", label: t("cat_mat_note"), placeholder: t("cat_mat_note_ph") },
  ];

  return (
    <section className="cat-tab" aria-label={t("cat_tab_materials")}>
      <div className="cat-toolbar">
        <input className="cat-input" type="search" placeholder={t("cat_mat_search_ph")} aria-label={t("cat_mat_search_ph")} value={typed} onChange={(e) => setTyped(e.target.value)} />
        <DisciplineSelect t={t} noneKey="cat_disc_all" value={discipline} onChange={setDiscipline} />
        <label className="cat-check" title={t("cat_public_ref_hint")}>
          <input type="checkbox" checked={showPublic} onChange={(e) => setShowPublic(e.target.checked)} />
          {t("cat_public_ref_toggle")}
        </label>
        <ShellButton
          variant="primary"
          icon="plus"
          onClick={() => editor.open(null)}
        >
          {t("cat_mat_new")}
        </ShellButton>
      </div>
      {list.error && (
        <p className="cat-error" role="alert">
          {list.error}
        </p>
      )}
      {list.rows && list.rows.length === 0 ? (
        <p className="cat-empty">{t(filtered ? "cat_no_results" : "cat_mat_empty")}</p>
      ) : (
        <table className="cat-table">
          <thead>
            <tr>
              <th>{t("cat_mat_name")}</th>
              <th>{t("cat_mat_discipline")}</th>
              <th>{t("cat_mat_spec")}</th>
              <th>{t("cat_mat_unit")}</th>
              <th>{t("cat_mat_price")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {(list.rows ?? []).map((m) => (
              <tr key={m.id}>
                <td>
                  <strong>{m.name}</strong>
                  {m.model && <div className="cat-sub">{m.model}</div>}
                </td>
                <td>{m.discipline && <span className="cat-badge">{disciplineLabel(t, m.discipline)}</span>}</td>
                <td>{m.spec}</td>
                <td>{m.unit}</td>
                <td className="cat-num">{formatMoney(m.default_unit_price)}</td>
                <td className="cat-actions">
                  <ShellButton
                    size="sm"
                    variant="ghost"
                    onClick={() => editor.open(m)}
                  >
                    {t("cat_edit")}
                  </ShellButton>
                  <ShellButton size="sm" variant="ghost" busy={list.deletingId === m.id} onClick={() => void list.askDelete(m)}>
                    {t("cat_delete")}
                  </ShellButton>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {showPublic && <PublicPrices t={t} search={search} discipline={discipline} onAdd={async (offer) => {
        try {
          await createMaterial(supabase, owner, materialFromOffer(offer));
          await list.reload();
        } catch (failure) {
          list.setError(failureText(failure, t));
        }
      }} />}
      <CatalogFormDialog
        open={dialog !== null}
        title={t(dialog?.editing ? "cat_mat_edit_title" : "cat_mat_new_title")}
        t={t}
        fields={fields}
        values={dialog?.form ?? EMPTY_MATERIAL_FORM}
        onChange={editor.setField}
        onClose={editor.close}
        onSubmit={() => void editor.save()}
        busy={editor.saving}
        error={editor.error}
      />
    </section>
  );
}

function PublicPrices({ t, search, discipline, onAdd }: { t: Translator; search: string; discipline: string; onAdd: (offer: PriceOffer) => Promise<void> }) {
  const latest = useLatestWins();
  const [offers, setOffers] = useState<PriceOffer[] | null>(null);
  const [error, setError] = useState("");
  const active = !!search.trim() || !!discipline;

  useEffect(() => {
    if (!active) {
      latest.cancel();
      setOffers(null);
      return;
    }
    setError("");
    latest.run(() => searchMaterialPrices(supabase, { search, discipline: discipline || null })).then(
      (answer) => !answer.stale && setOffers(answer.value),
      (failure) => setError(failureText(failure, t)),
    );
  }, [active, latest, search, discipline]);

  return (
    <section className="cat-public" aria-label={t("cat_public_ref_section")}>
      <h3>{t("cat_public_ref_section")}</h3>
      {error && <p className="cat-error" role="alert">{error}</p>}
      {!active ? (
        <p className="cat-empty">{t("cat_public_ref_prompt")}</p>
      ) : offers && offers.length === 0 ? (
        <p className="cat-empty">{t("cat_public_ref_empty")}</p>
      ) : (
        <table className="cat-table">
          <thead>
            <tr>
              <th>{t("cat_mat_name")}</th>
              <th>{t("cat_public_source")}</th>
              <th>{t("cat_mat_unit")}</th>
              <th>{t("cat_mat_price")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {(offers ?? []).map((offer) => (
              <tr key={offerKey(offer)}>
                <td>
                  {offer.name}
                  {offer.corp_nm && <div className="cat-sub">{offer.corp_nm}</div>}
                </td>
                <td>{t(`cat_public_src_${offer.source}`)}</td>
                <td>{offer.unit}</td>
                <td className="cat-num">{formatMoney(offer.price)}</td>
                <td>
                  <ShellButton size="sm" onClick={() => void onAdd(offer)}>
                    {t("cat_public_add")}
                  </ShellButton>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}
