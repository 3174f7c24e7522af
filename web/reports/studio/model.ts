// The report studio's rules: the progress line, matching the first sample's paragraphs to the
// proposed sections, survey binding hints, what a saved version carries, and photo pads appended.
import type { PhotoPad } from "../../documents/hwp/photoPads";
import { splitBinding, type TemplateSection, type TemplateSetStatus } from "../templates/types";

export interface DraftSection extends TemplateSection {
  excluded?: boolean;
}

export interface ProgressStep {
  key: "tpl_prog_1" | "tpl_prog_2" | "tpl_prog_3" | "tpl_prog_4" | "tpl_prog_failed";
  values: Record<string, number>;
  done: boolean;
}

export function progressSteps(sources: number, drafts: readonly DraftSection[], status: TemplateSetStatus | null, ready: number): { steps: ProgressStep[]; current: number } {
  const kept = drafts.filter((d) => !d.excluded).length;
  const steps: ProgressStep[] = [
    { key: "tpl_prog_1", values: { n: sources }, done: sources >= 3 },
    { key: status === "failed" ? "tpl_prog_failed" : "tpl_prog_2", values: {}, done: drafts.length > 0 },
    { key: "tpl_prog_3", values: { inc: kept, exc: drafts.length - kept }, done: status === "ready" },
    { key: "tpl_prog_4", values: { n: ready }, done: ready > 0 },
  ];
  const current = steps.findIndex((s) => !s.done);
  return { steps, current: current < 0 ? steps.length : current };
}

/** Analysis sections as editable drafts: a fixed section's text defaults to its excerpt. */
export const draftsOf = (sections: readonly TemplateSection[] | undefined): DraftSection[] =>
  (sections ?? []).map((s) => (s.kind === "fixed" && !s.fixedText && s.excerpt ? { ...s, fixedText: s.excerpt } : { ...s }));

const collapse = (text: string) => text.replace(/\s+/g, " ").trim();

/** Each paragraph of the sample and the first unmatched section whose excerpt holds it or lies in it. */
export function matchParagraphs(text: string, drafts: readonly DraftSection[]): { paragraphs: { text: string; section: number | null }[]; unmatched: number[] } {
  const taken = new Set<number>();
  const paragraphs = text.split("\n").map((p) => p.trim()).filter(Boolean).map((p) => {
    const para = collapse(p);
    const index = drafts.findIndex((d, i) => {
      const excerpt = collapse(d.excerpt ?? "");
      return !taken.has(i) && excerpt !== "" && (excerpt.includes(para) || para.includes(excerpt));
    });
    if (index >= 0) taken.add(index);
    return { text: p, section: index >= 0 ? index : null };
  });
  return { paragraphs, unmatched: drafts.map((_, i) => i).filter((i) => !taken.has(i)) };
}

const SURVEY_HINTS: [string, string][] = [["손상현황표", "exteriorSurvey.damageTable"], ["조사망도", "exteriorSurvey.netMaps"]];

/** The survey binding a section's title suggests, unless another kept section already has it. */
export function surveyHint(draft: DraftSection, drafts: readonly DraftSection[]): string | null {
  if (draft.excluded || draft.binding) return null;
  const title = draft.title.replace(/\s+/g, "");
  const hint = SURVEY_HINTS.find(([word]) => title.includes(word))?.[1];
  if (!hint) return null;
  return drafts.some((d) => d !== draft && !d.excluded && splitBinding(d.binding).base === hint) ? null : hint;
}

/** Bindings whose field-set key is kept after the colon. */
export const takesSetKey = (base: string): boolean => (base.startsWith("inspections.") && base !== "inspections.summary") || base.startsWith("exteriorSurvey.");

export function withBinding(binding: string | undefined, base: string): string | undefined {
  if (!base) return undefined;
  const { setKey } = splitBinding(binding);
  return takesSetKey(base) && setKey ? `${base}:${setKey}` : base;
}

export function withSetKey(binding: string | undefined, setKey: string): string | undefined {
  const { base } = splitBinding(binding);
  return base ? (setKey.trim() ? `${base}:${setKey.trim()}` : base) : undefined;
}

export type SaveCheck = { ok: true; sections: TemplateSection[] } | { ok: false; error: "tpl_review_need_one" } | { ok: false; error: "tpl_survey_gate_unbound"; names: string[] };

/** The kept sections numbered from 1 with only what their kind uses. */
export function sectionsToSave(drafts: readonly DraftSection[]): SaveCheck {
  const kept = drafts.filter((d) => !d.excluded);
  if (kept.length === 0) return { ok: false, error: "tpl_review_need_one" };
  const unbound = kept.filter((d) => d.kind === "auto" && surveyHint(d, drafts) !== null);
  if (unbound.length) return { ok: false, error: "tpl_survey_gate_unbound", names: unbound.map((d) => d.title) };
  const sections = kept.map((d, i): TemplateSection => {
    const bound = d.kind === "auto" || d.kind === "calc" || d.kind === "repeat";
    const guided = d.kind === "ai" || d.kind === "input";
    return {
      title: d.title,
      kind: d.kind,
      order: i + 1,
      ...(bound && d.binding ? { binding: d.binding } : {}),
      ...(d.kind === "fixed" && d.fixedText ? { fixedText: d.fixedText } : {}),
      ...(guided && d.prompt ? { prompt: d.prompt } : {}),
      ...(d.kind === "conditional" && d.condition ? { condition: d.condition } : {}),
      ...(d.kind === "repeat" ? { repeatOf: d.repeatOf ?? "photos" } : {}),
      ...(d.excerpt ? { excerpt: d.excerpt } : {}),
      ...(d.partId ? { partId: d.partId } : {}),
    };
  });
  return { ok: true, sections };
}

export function formatFileSize(bytes: number | null): string {
  if (bytes === null || !Number.isFinite(bytes)) return "—";
  if (bytes < 1024 * 1024) return `${Math.round(bytes / 1024)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

/** Photo pads as repeat photo sections after the last one; titles already present are skipped. */
export function padSections(existing: readonly TemplateSection[], pads: readonly PhotoPad[]): TemplateSection[] {
  const titles = new Set(existing.map((s) => s.title));
  let order = Math.max(0, ...existing.map((s) => s.order));
  return pads.flatMap((pad) => {
    if (titles.has(pad.title)) return [];
    titles.add(pad.title);
    return [{ title: pad.title, kind: "repeat" as const, order: ++order, repeatOf: "photos" as const, excerpt: pad.excerpt, partId: pad.partId }];
  });
}
