// Where a section sits in a form opened through the HWP bridge: its paragraphs listed once,
// then each section found by the beginning of its sample passage, exactly, loosely or by label.
import type { HwpDocument } from "../../documents/hwp/hwpBridge";
import { collapse, matchesAnchor } from "./text";

export interface DocParagraph {
  sec: number;
  para: number;
  /** Collapsed, at most PARAGRAPH_CHARS long. */
  text: string;
}

export type LocationKind = "exact" | "loose" | "label";

export interface ParagraphLocation {
  paragraph: DocParagraph;
  kind: LocationKind;
}

export const PARAGRAPH_CHARS = 160;
export const PARAGRAPH_LIMIT = 3000;
const EXCERPT_CHARS = 80;
const LOOSE_MIN_EXCERPT = 8;
const LOOSE_MIN_SHARED = 10;
const LOOSE_ENOUGH_SHARED = 15;
const LOOSE_SHARE = 0.6;
const LABEL_MIN = 4;

/** The document's paragraphs, section by section, blank ones left out. */
export function listParagraphs(doc: Pick<HwpDocument, "sectionCount" | "sectionParaTexts">): DocParagraph[] {
  const out: DocParagraph[] = [];
  for (let sec = 0; sec < doc.sectionCount && out.length < PARAGRAPH_LIMIT; sec++) {
    let para = 0;
    for (const text of doc.sectionParaTexts(sec, PARAGRAPH_CHARS)) {
      if (out.length >= PARAGRAPH_LIMIT) break;
      const collapsed = collapse(text);
      if (collapsed) out.push({ sec, para, text: collapsed });
      para++;
    }
  }
  return out;
}

const sharedStart = (a: string, b: string): number => {
  let n = 0;
  while (n < a.length && n < b.length && a[n] === b[n]) n++;
  return n;
};

function looseMatch(text: string, excerpt: string): boolean {
  if (excerpt.length < LOOSE_MIN_EXCERPT) return false;
  const shared = sharedStart(text, excerpt);
  return shared >= LOOSE_MIN_SHARED && (shared >= LOOSE_SHARE * Math.min(text.length, excerpt.length) || shared >= LOOSE_ENOUGH_SHARED);
}

/** The label part of an excerpt: up to and including its first colon. */
function labelOf(excerpt: string): string | null {
  const colon = excerpt.indexOf(":");
  const label = colon < 0 ? "" : excerpt.slice(0, colon + 1);
  return label.length >= LABEL_MIN ? label : null;
}

/** The paragraph a passage was taken from, or null. */
export function locatePassage(paragraphs: readonly DocParagraph[], passage: string): ParagraphLocation | null {
  const excerpt = collapse(collapse(passage).slice(0, EXCERPT_CHARS));
  if (excerpt.length < 2) return null;
  const exact = paragraphs.find((p) => matchesAnchor(p.text, excerpt));
  if (exact) return { paragraph: exact, kind: "exact" };
  const loose = paragraphs.find((p) => looseMatch(p.text, excerpt));
  if (loose) return { paragraph: loose, kind: "loose" };
  const label = labelOf(excerpt);
  const labelled = label ? paragraphs.find((p) => p.text.startsWith(label)) : undefined;
  return labelled ? { paragraph: labelled, kind: "label" } : null;
}
