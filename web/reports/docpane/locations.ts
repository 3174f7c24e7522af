// Which sections a part shows and where they stand in the opened document. In a filled
// document a section is found by the value written for it (applied) or, failing that, by its
// sample passage (found but not written); in the blank form by its sample passage alone.
import type { HwpDocument } from "../../documents/hwp/hwpBridge";
import { locatePassage, type DocParagraph, type LocationKind } from "../fill/locate";
import { collapse, matchesAnchor } from "../fill/text";
import { sectionState, type SectionState } from "../sections/fill";
import type { FilledSection } from "../sections/types";
import type { TemplateSection } from "../templates/types";

export interface PaneTarget {
  title: string;
  state: SectionState;
  passage: string;
  /** The first line written for the section, collapsed. */
  value: string;
}

export interface PaneLocation extends PaneTarget {
  sec: number;
  para: number;
  page: number | null;
  kind: LocationKind;
  written: boolean;
}

export interface PaneLocations {
  located: PaneLocation[];
  notFound: string[];
  applied: number;
  skipped: number;
}

const VALUE_ANCHOR_MIN = 8;

/** A short fingerprint of what is written into the forms: the filled sections. */
export function filledRevision(filled: unknown): string {
  const text = JSON.stringify(filled ?? []);
  let h = 0;
  for (let i = 0; i < text.length; i++) h = (Math.imul(31, h) + text.charCodeAt(i)) | 0;
  return (h >>> 0).toString(36);
}

/** The sections placed in this part, as the office export writes them: with a passage, and filled. */
export function paneTargets(sections: readonly TemplateSection[], filled: readonly FilledSection[], partId: string): PaneTarget[] {
  return sections.flatMap((section) => {
    const passage = section.excerpt?.trim();
    const f = filled.find((s) => s.title === section.title);
    if (section.kind === "fixed" || !passage || !f || section.partId !== partId) return [];
    const text = passage.endsWith("사진첩") && f.anchorText ? f.anchorText : f.text;
    const value = collapse(text.split(/\r?\n/).find((line) => line.trim()) ?? "").slice(0, 80);
    return [{ title: section.title, state: sectionState(f), passage, value }];
  });
}

export function locateTargets(
  doc: Pick<HwpDocument, "pageOfPara">,
  paragraphs: readonly DocParagraph[],
  targets: readonly PaneTarget[],
  filledView: boolean,
): PaneLocations {
  const out: PaneLocations = { located: [], notFound: [], applied: 0, skipped: 0 };
  for (const target of targets) {
    // A short value is only trusted as a whole paragraph.
    const byValue = !filledView || target.value.length < 2
      ? undefined
      : paragraphs.find((p) => (target.value.length >= VALUE_ANCHOR_MIN ? matchesAnchor(p.text, target.value) : p.text === target.value));
    const found = byValue ? { paragraph: byValue, kind: "exact" as const } : locatePassage(paragraphs, target.passage);
    if (!found) {
      out.notFound.push(target.title);
      continue;
    }
    const { sec, para, text } = found.paragraph;
    // A short value written after a kept label is still seen in its paragraph.
    const written = filledView && (!!byValue || (!!target.value && text.includes(target.value) && !target.passage.includes(target.value)));
    out.located.push({ ...target, sec, para, page: doc.pageOfPara(sec, para), kind: found.kind, written });
    if (filledView) out[written ? "applied" : "skipped"]++;
  }
  return out;
}
