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
