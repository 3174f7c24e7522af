// How the fill engine compares a form's text with what it looks for: collapsed and squeezed
// white space, chapter marks (1. / II) / 가.) and the anchor rule.

export const collapse = (text: string): string => text.replace(/\s+/g, " ").trim();
export const squeeze = (text: string): string => text.replace(/\s+/g, "");

const MARK = /^(\d+|[IVXLC]+|[\uAC00-\uD7A3])([.)])\s*/;
const NUMBERED = /^(\d+|[IVXLC]+|[\uAC00-\uD7A3])([.)])\s/;

/** The collapsed title without its leading chapter mark. */
export const denumber = (title: string): string => collapse(title).replace(MARK, "");

export type MarkKind = "digits" | "roman" | "hangul";

/** The chapter mark a numbered heading starts with, or null. */
export function headingMark(text: string): { kind: MarkKind; sep: "." | ")"; mark: string } | null {
  const match = NUMBERED.exec(collapse(text));
  if (!match) return null;
  const mark = match[1]!;
  const kind: MarkKind = /^\d/.test(mark) ? "digits" : /^[IVXLC]/.test(mark) ? "roman" : "hangul";
  return { kind, sep: match[2] as "." | ")", mark };
}

export const ANCHOR_PREFIX_MIN = 12;

/** A paragraph's collapsed text matches an anchor: equal, containing it, or a long enough beginning of it. */
export function matchesAnchor(text: string, anchor: string): boolean {
  if (!text || !anchor) return false;
  return text === anchor || text.includes(anchor) || (text.length >= ANCHOR_PREFIX_MIN && anchor.startsWith(text));
}

export const isHangulSyllable = (char: string | undefined): boolean => !!char && char >= "\uAC00" && char <= "\uD7A3";

/**
 * In a line "label : value", the colon's index when the line is the label's; "far" when the
 * colon lies too far in for a label line, which ends the search; null when the line is not the
 * label's (also when the label only ends a longer Hangul word, as 공사명 in 소공사명).
 */
export function labelColon(text: string, label: string): number | "far" | null {
  const colon = text.indexOf(":");
  if (colon < 0) return null;
  const before = squeeze(text.slice(0, colon));
  const wanted = squeeze(label);
  if (!before.endsWith(wanted) || isHangulSyllable(before[before.length - wanted.length - 1])) return null;
  return colon < 1 || colon > Math.max(20, text.length / 2) ? "far" : colon;
}

/** The label of a line "label : value" (the colon after the first character, not too far in), else null. */
export function lineLabel(text: string): string | null {
  const colon = text.indexOf(":");
  if (colon < 1 || colon > Math.max(20, text.length / 2)) return null;
  return collapse(text.slice(0, colon)) || null;
}

/**
 * A section recognised from a line "label : value" takes the place of the value only: the form
 * keeps its label. A value that already starts with that label replaces the whole line.
 */
export function keepsLabel(excerpt: string, value: string): string | null {
  const label = lineLabel(excerpt);
  return label !== null && typeof labelColon(value, label) !== "number" ? label : null;
}
