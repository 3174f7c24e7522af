// One proposed section under review: its kind and what the kind needs, exclusion, and the
// survey binding its title suggests.
import { SECTION_CONDITIONS, SECTION_KINDS, splitBinding, TEMPLATE_BINDINGS, type SectionKind } from "../templates/types";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import type { Translator } from "../../text/translator";
import { surveyHint, takesSetKey, withBinding, withSetKey, type DraftSection } from "./model";

export interface SectionCardProps {
  t: Translator;
  draft: DraftSection;
  drafts: readonly DraftSection[];
  onChange: (next: DraftSection) => void;
}

export function SectionCard({ t, draft, drafts, onChange }: SectionCardProps) {
  const { base, setKey } = splitBinding(draft.binding);
  const hint = surveyHint(draft, drafts);
  const set = (change: Partial<DraftSection>) => onChange({ ...draft, ...change });
  return (
    <article className="nv-tpl-card" data-excluded={draft.excluded || undefined}>
      <h4>{draft.title}</h4>
      {draft.excerpt && <p className="rec-muted">{draft.excerpt}</p>}
      <div className="nv-form__row">
        <select aria-label={`${draft.title} ${t(`tpl_kind_${draft.kind}`)}`} value={draft.kind} onChange={(e) => set({ kind: e.target.value as SectionKind })}>
          {SECTION_KINDS.map((k) => <option key={k} value={k}>{t(`tpl_kind_${k}`)}</option>)}
        </select>
        {(draft.kind === "auto" || draft.kind === "calc") && (
          <select aria-label={`${draft.title} ${t("tpl_binding_none")}`} value={base} onChange={(e) => set({ binding: withBinding(draft.binding, e.target.value) })}>
            <option value="">{t("tpl_binding_none")}</option>
            {TEMPLATE_BINDINGS.map((b) => <option key={b} value={b}>{b}</option>)}
          </select>
        )}
        {draft.kind === "auto" && takesSetKey(base) && (
          <input aria-label={t("tpl_insp_set_ph")} placeholder={t("tpl_insp_set_ph")} value={setKey} onChange={(e) => set({ binding: withSetKey(draft.binding, e.target.value) })} />
        )}
        {draft.kind === "repeat" && (
          <>
            <select value={draft.repeatOf ?? "photos"} onChange={(e) => set({ repeatOf: e.target.value as "photos" | "rows" })}>
              <option value="photos">{t("tpl_repeat_photos")}</option>
              <option value="rows">{t("tpl_repeat_rows")}</option>
            </select>
            {(draft.repeatOf ?? "photos") === "photos" && (
              <input aria-label={t("tpl_survey_kind_ph")} placeholder={t("tpl_survey_kind_ph")} value={draft.binding ?? ""} onChange={(e) => set({ binding: e.target.value || undefined })} />
            )}
          </>
        )}
        {draft.kind === "conditional" && (
          <select value={draft.condition ?? "always"} onChange={(e) => set({ condition: e.target.value })}>
            {SECTION_CONDITIONS.map((c) => <option key={c} value={c}>{t(`tpl_cond_${c.replace(".", "_")}`)}</option>)}
          </select>
        )}
        <label>
          <input type="checkbox" checked={!!draft.excluded} onChange={(e) => set({ excluded: e.target.checked })} />
          {t("tpl_exclude")}
        </label>
      </div>
      {draft.kind === "fixed" && <textarea rows={3} placeholder={t("tpl_fixed_ph")} value={draft.fixedText ?? ""} onChange={(e) => set({ fixedText: e.target.value })} />}
      {(draft.kind === "ai" || draft.kind === "input") && <textarea rows={2} placeholder={t("tpl_prompt_ph")} value={draft.prompt ?? ""} onChange={(e) => set({ prompt: e.target.value })} />}
      {hint && (
        <p className="rec-note">
          {t(hint.endsWith("damageTable") ? "tpl_survey_hint_damage" : "tpl_survey_hint_netmap")}{" "}
          <ShellButton size="sm" onClick={() => set({ kind: "auto", binding: hint })}>{t("tpl_survey_hint_apply")}</ShellButton>
        </p>
      )}
    </article>
  );
}
