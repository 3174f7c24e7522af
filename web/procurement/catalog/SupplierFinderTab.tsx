// Companies that supply products of a keyword, picked into a draft request for quotation.
import { useState } from "react";
import { supabase } from "../../core/backend/client";
import { useToast } from "../../core/feedback/toast";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import type { Translator } from "../../text/translator";
import { useLatestWins } from "../latest";
import { priceRange } from "../money";
import { createRfq } from "../rfq/service";
import { keywordSuppliersWithEmails } from "./service";
import type { KeywordSupplier } from "./types";
import { failureText } from "../failure";

export interface CatalogProject {
  id: string;
  name: string;
}

/** The draft a finder selection becomes: the keyword as title, the chosen companies as suppliers. */
export function finderRfqDraft(keyword: string, suffix: string, chosen: readonly KeywordSupplier[], emails: ReadonlyMap<string, string>) {
  const title = keyword.trim() ? `${keyword.trim()} ${suffix}` : suffix;
  const suppliers = chosen
    .filter((s) => s.corp_nm.trim())
    .map((s) => ({ name: s.corp_nm, contact_email: (s.matched_supplier_id && emails.get(s.matched_supplier_id)) || null }));
  return { title, suppliers };
}

export function SupplierFinderTab({ t, projects, onOpenRfq }: { t: Translator; projects: readonly CatalogProject[]; onOpenRfq: (projectId: string) => void }) {
  const toast = useToast();
  const latest = useLatestWins();
  const [keyword, setKeyword] = useState("");
  const [searched, setSearched] = useState("");
  const [results, setResults] = useState<KeywordSupplier[] | null>(null);
  const [emails, setEmails] = useState<Map<string, string>>(new Map());
  const [selected, setSelected] = useState<Set<string>>(new Set());
  const [projectId, setProjectId] = useState("");
  const [error, setError] = useState("");
  const [creating, setCreating] = useState(false);

  const search = async () => {
    const text = keyword.trim();
    setSelected(new Set());
    setError("");
    if (!text) {
      latest.cancel();
      setResults(null);
      return;
    }
    try {
      const answer = await latest.run(() => keywordSuppliersWithEmails(supabase, text));
      if (answer.stale) return;
      setResults(answer.value.found);
      setEmails(answer.value.emails);
      setSearched(text);
    } catch (failure) {
      setError(failureText(failure, t));
    }
  };

  const toggle = (corp: string) => {
    const next = new Set(selected);
    if (next.has(corp)) next.delete(corp);
    else next.add(corp);
    setSelected(next);
  };

  const create = async () => {
    if (!projectId) return setError(t("cat_nara_rfq_need_project"));
    const chosen = (results ?? []).filter((r) => selected.has(r.corp_nm));
    if (!chosen.length) return setError(t("cat_nara_rfq_need_select"));
    setCreating(true);
    setError("");
    try {
      await createRfq(supabase, projectId, finderRfqDraft(searched, t("cat_nara_rfq_title_suffix"), chosen, emails));
      toast.success(t("cat_nara_rfq_created"));
      onOpenRfq(projectId);
    } catch (failure) {
      setError(failureText(failure, t));
    } finally {
      setCreating(false);
    }
  };

  return (
    <section className="cat-tab" aria-label={t("cat_tab_nara")}>
      <div className="cat-toolbar">
        <input
          className="cat-input"
          type="search"
          placeholder={t("cat_nara_search_ph")}
          aria-label={t("cat_nara_search_ph")}
          value={keyword}
          onChange={(e) => setKeyword(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && !e.nativeEvent.isComposing) void search();
          }}
        />
        <ShellButton variant="primary" icon="search" onClick={() => void search()}>
          {t("cat_nara_search_btn")}
        </ShellButton>
      </div>
      {error && (
        <p className="cat-error" role="alert">
          {error}
        </p>
      )}
      {results === null ? (
        <div className="cat-empty">
          <strong>{t("cat_nara_title")}</strong>
          <p>{t("cat_nara_prompt")}</p>
        </div>
      ) : results.length === 0 ? (
        <div className="cat-empty">
          <strong>{t("cat_no_results")}</strong>
          <p>{t("cat_nara_empty")}</p>
        </div>
      ) : (
        <ul className="cat-cards">
          {results.map((r) => {
            const on = selected.has(r.corp_nm);
            return (
              <li
                key={r.corp_nm}
                className={on ? "cat-card cat-card--on" : "cat-card"}
                role="checkbox"
                aria-checked={on}
                tabIndex={0}
                onClick={() => toggle(r.corp_nm)}
                onKeyDown={(e) => {
                  if (e.key === "Enter" || e.key === " ") {
                    e.preventDefault();
                    toggle(r.corp_nm);
                  }
                }}
              >
                <div className="cat-card__head">
                  <input type="checkbox" tabIndex={-1} checked={on} readOnly aria-label={t("cat_nara_select")} />
                  <strong>{r.corp_nm}</strong>
                  {r.matched_supplier_id && <span className="cat-badge">{t("cat_nara_badge_registered")}</span>}
                  {r.has_mas && <span className="cat-badge">{t("cat_nara_badge_mas")}</span>}
                  {r.has_excellent && <span className="cat-badge">{t("cat_nara_badge_excellent")}</span>}
                </div>
                <dl className="cat-card__meta">
                  <dt>{t("cat_nara_products")}</dt>
                  <dd>
                    {r.product_count}
                    {t("cat_nara_products_unit")}
                  </dd>
                  <dt>{t("cat_nara_price_range")}</dt>
                  <dd>{priceRange(r.min_price, r.max_price, " – ")}</dd>
                  <dt>{t("cat_nara_regions")}</dt>
                  <dd>{r.regions.join(", ")}</dd>
                  <dt>{t("cat_nara_samples")}</dt>
                  <dd>{r.sample_products.join(" · ")}</dd>
                </dl>
              </li>
            );
          })}
        </ul>
      )}
      {selected.size > 0 && (
        <div className="cat-selection" role="region" aria-label={t("cat_nara_selected")}>
          <span>
            {selected.size}
            {t("cat_nara_selected_count")}
          </span>
          {projects.length === 0 ? (
            <span className="cat-sub">{t("cat_nara_no_projects")}</span>
          ) : (
            <select className="cat-input" value={projectId} onChange={(e) => setProjectId(e.target.value)} aria-label={t("cat_nara_rfq_project")}>
              <option value="">{t("cat_nara_rfq_project_none")}</option>
              {projects.map((p) => (
                <option key={p.id} value={p.id}>
                  {p.name}
                </option>
              ))}
            </select>
          )}
          <ShellButton variant="primary" busy={creating} onClick={() => void create()}>
            {t("cat_nara_create_rfq")}
          </ShellButton>
        </div>
      )}
    </section>
  );
}
