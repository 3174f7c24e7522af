// Building a template from sample reports: the progress line, sets, samples and the format
// master, the AI analysis, the review of proposed sections against the first sample, saving.
import { ShellFilePicker } from "../../core/ui/shell/ShellPickers";
import { useEffect, useRef, useState } from "react";
import { supabase } from "../../core/backend/client";
import { useConfirm } from "../../core/feedback/confirm";
import { useToast } from "../../core/feedback/toast";
import { ShellButton } from "../../core/ui/shell/ShellButton";
import { loadTemplateExtraction } from "../../documents/extract/load";
import { fillPlaceholders, type Translator } from "../../text/translator";
import { analyzeTemplateSet } from "../ai";
import { addTemplateSource, createTemplateSet, createTemplateVersion, deleteTemplateSet, listTemplateSets, listTemplateSources, removeTemplateSource } from "../templates/service";
import type { TemplateSet, TemplateSource } from "../templates/types";
import { StaleChunkNotice, useStudioAction } from "./useStudioAction";
import { draftsOf, matchParagraphs, progressSteps, sectionsToSave, type DraftSection } from "./model";
import { SectionCard } from "./SectionCard";

export interface TemplateBuilderProps {
  t: Translator;
  orgId: string;
  readyCount: number;
  onSaved: () => void;
}

const DOCX_KEPT_MAX = 3 * 1024 * 1024;
const SOURCE_ACCEPT = ".docx,.txt,.pdf,.hwp,.hwpx";

function toBase64(bytes: Uint8Array): string {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

export function TemplateBuilder({ t, orgId, readyCount, onSaved }: TemplateBuilderProps) {
  const f = (key: string, values: Record<string, string | number>) => fillPlaceholders(t(key), values);
  const toast = useToast();
  const confirm = useConfirm();
  const { busy, error, setError, run, stale } = useStudioAction();
  const [sets, setSets] = useState<TemplateSet[]>([]);
  const [setId, setSetId] = useState<string | null>(null);
  const [sources, setSources] = useState<TemplateSource[]>([]);
  const [drafts, setDrafts] = useState<DraftSection[]>([]);
  const [master, setMaster] = useState<string | null>(null);
  const [focus, setFocus] = useState<number | null>(null);
  const [name, setName] = useState("");
  const [kind, setKind] = useState("");
  const chosenId = useRef<string | null>(null);
  const set = sets.find((s) => s.id === setId) ?? null;

  const loadSets = async () => setSets(await listTemplateSets(supabase, orgId));
  // eslint-disable-next-line react-hooks/exhaustive-deps -- once per organisation
  useEffect(() => void run(loadSets), [orgId]);

  const choose = (next: TemplateSet | null) =>
    run(async () => {
      chosenId.current = next?.id ?? null;
      setSetId(next?.id ?? null);
      setDrafts(draftsOf(next?.analysis?.sections));
      setMaster(null);
      setSources(next ? await listTemplateSources(supabase, next.id) : []);
    });

  const addSource = (file: File) =>
    run(async () => {
      if (!set) return;
      const extracted = await (await loadTemplateExtraction()).extractSourceText(file);
      if (!extracted || extracted.format === "xlsx") return setError(t("tpl_file_unsupported"));
      if (extracted.format === "pdf" && !extracted.text.trim()) return setError(t("tpl_pdf_no_text"));
      const keep = extracted.format === "docx" && extracted.bytes.length <= DOCX_KEPT_MAX ? toBase64(extracted.bytes) : null;
      await addTemplateSource(supabase, set.id, file.name, extracted.format, extracted.text, keep);
      toast.success(t("tpl_file_added"));
      setSources(await listTemplateSources(supabase, set.id));
    });

  const analyze = () =>
    run(async () => {
      if (!set) return;
      const asked = set.id;
      const result = await analyzeTemplateSet(supabase!, asked);
      if (chosenId.current !== asked) return;
      if (result.truncated) toast.info(t("tpl_analyze_truncated"));
      toast.success(t("tpl_analyze_done"));
      setDrafts(draftsOf(result.sections));
      await loadSets();
    });

  const save = () =>
    run(async () => {
      if (!set) return;
      const check = sectionsToSave(drafts);
      if (!check.ok) {
        return setError(check.error === "tpl_review_need_one"
          ? t(check.error)
          : f(check.error, { names: check.names.join(" · "), kindFixed: t("tpl_kind_fixed"), kindAi: t("tpl_kind_ai"), kindInput: t("tpl_kind_input") }));
      }
      await createTemplateVersion(supabase, orgId, set.id, set.name, set.report_kind, check.sections, master);
      toast.success(t("tpl_saved"));
      onSaved();
    });

  const { steps, current } = progressSteps(sources.length, drafts, set?.status ?? null, readyCount);
  const review = matchParagraphs(sources[0]?.content_text ?? "", drafts);
  const stats = set?.analysis?.diffStats;
  const card = (index: number) => (
    <SectionCard key={index} t={t} draft={drafts[index]!} drafts={drafts} onChange={(next) => setDrafts(drafts.map((d, i) => (i === index ? next : d)))} />
  );

  return (
    <div className="nv-tpl-builder">
      <ol className="nv-tpl-progress" aria-label={t("tpl_prog_aria")}>
        {steps.map((step, i) => (
          <li key={step.key} aria-current={i === current ? "step" : undefined}>{`${step.done ? "✓" : i + 1} ${f(step.key, step.values)}`}</li>
        ))}
      </ol>
      {stale && <StaleChunkNotice t={t} />}
      {error && <p className="rec-error" role="alert">{error}</p>}
      <section aria-label={t("tpl_start_head")}>
        <h3>{t("tpl_new_set")}</h3>
        <p className="rec-muted">{t("tpl_new_note")}</p>
        <form className="nv-form__row" onSubmit={(e) => { e.preventDefault(); if (name.trim()) void run(async () => { const made = await createTemplateSet(supabase, orgId, name.trim(), kind.trim()); setName(""); setKind(""); await loadSets(); await choose(made); }); }}>
          <input aria-label={t("tpl_new_name_ph")} placeholder={t("tpl_new_name_ph")} value={name} onChange={(e) => setName(e.target.value)} required />
          <input aria-label={t("tpl_new_kind_ph")} placeholder={t("tpl_new_kind_ph")} value={kind} onChange={(e) => setKind(e.target.value)} />
          <ShellButton type="submit" variant="primary" disabled={busy || !name.trim()}>{t("tpl_new_btn")}</ShellButton>
        </form>
      </section>
      <section aria-label={t("tpl_in_progress")}>
        <h3>{t("tpl_in_progress")}</h3>
        <ul>
          {sets.map((s) => (
            <li key={s.id} className="nv-form__row">
              <ShellButton variant={s.id === setId ? "primary" : "ghost"} aria-pressed={s.id === setId} onClick={() => void choose(s)}>{s.name}</ShellButton>
              <span className="rec-muted">{t(`tpl_status_${s.status}`)}</span>
              <ShellButton size="sm" variant="danger" disabled={busy} onClick={() => void (async () => {
                if (!(await confirm({ title: t("tpl_set_delete"), message: t("tpl_set_delete_confirm"), confirmLabel: t("tpl_set_delete"), danger: true }))) return;
                await run(async () => { await deleteTemplateSet(supabase, s.id); if (s.id === setId) await choose(null); await loadSets(); });
              })()}>{t("tpl_set_delete")}</ShellButton>
            </li>
          ))}
        </ul>
      </section>
      {set && (
        <>
          <section aria-label={t("tpl_sources")}>
            <h3>{t("tpl_sources")}</h3>
            <p className="rec-muted">{t("tpl_sources_hint")}</p>
            <ul>
              {sources.map((s) => (
                <li key={s.id} className="nv-form__row">
                  {s.file_b64 ? (
                    <label>
                      <input type="radio" name="tpl-master" checked={master === s.id} onChange={() => setMaster(s.id)} />
                      {`${s.filename} · ${t("tpl_master")}`}
                    </label>
                  ) : <span>{s.filename}</span>}
                  <ShellButton size="sm" variant="ghost" disabled={busy} onClick={() => void run(async () => { await removeTemplateSource(supabase, s.id); setSources(await listTemplateSources(supabase, set.id)); })}>{t("tpl_source_remove")}</ShellButton>
                </li>
              ))}
            </ul>
            <ShellFilePicker accept={SOURCE_ACCEPT} disabled={busy} icon="plus" onFiles={([file]) => void addSource(file!)}>
              {t("tpl_source_add")}
            </ShellFilePicker>
            {sources.length < 3 ? <p className="rec-note">{t("tpl_need_three")}</p> : <ShellButton variant="ai" disabled={busy} onClick={() => void analyze()}>{t("tpl_analyze_btn")}</ShellButton>}
            {set.status === "ready" && <p className="rec-note">{t("tpl_reanalyze_warning")}</p>}
          </section>
          {drafts.length > 0 && (
            <section aria-label={t("tpl_review_head")}>
              <h3>{t("tpl_review_head")}</h3>
              <p className="rec-muted">{t("tpl_review_note")}</p>
              <p className="rec-note">{stats ? f("tpl_diff_stats", stats) : t("tpl_diff_none")}</p>
              {review.paragraphs.length > 0 ? (
                <>
                  <div className="nv-tpl-sample">
                    {review.paragraphs.map((p, i) =>
                      p.section === null ? <p key={i}>{p.text}</p> : (
                        <div key={i}>
                          <button type="button" className="nv-tpl-mark" aria-expanded={focus === p.section} onClick={() => setFocus(focus === p.section ? null : p.section)}>{p.text}</button>
                          {focus === p.section && card(p.section)}
                        </div>
                      ),
                    )}
                  </div>
                  {review.unmatched.length > 0 && <p className="rec-muted">{t("tpl_review_doc_fallback_note")}</p>}
                  {review.unmatched.map(card)}
                </>
              ) : drafts.map((_, i) => card(i))}
              <ShellButton variant="primary" disabled={busy} onClick={() => void save()}>{t("tpl_save_btn")}</ShellButton>
            </section>
          )}
        </>
      )}
    </div>
  );
}
