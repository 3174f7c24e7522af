// The count tool's subjects: names with a palette colour each, and which one is counted.
import { paletteColorAt, STROKE_PALETTE } from "../../markups/palette";
import type { CountSubject } from "../chrome/CountSubjectBar";
import type { PaletteEntry } from "../tools/types";

export const INITIAL_COUNT_SUBJECTS: readonly CountSubject[] = [
  { name: "기둥", colorId: "blue" },
  { name: "조명", colorId: "amber" },
];

/** The subject's palette entry; the first palette colour when its id is unknown. */
export const countSubjectEntry = (subject: CountSubject): PaletteEntry => STROKE_PALETTE.find((e) => e.id === subject.colorId) ?? paletteColorAt(0);

/** The colour of a new subject: the first no subject uses, else the entry at the count. */
export function nextSubjectColor(subjects: readonly CountSubject[]): PaletteEntry {
  const used = new Set(subjects.map((s) => s.colorId));
  return STROKE_PALETTE.find((e) => !used.has(e.id)) ?? paletteColorAt(subjects.length);
}

/**
 * Adds a subject by its trimmed name (blank → nothing): an existing name only becomes active,
 * a new one gets the entry given or the next free colour.
 */
export function addCountSubject(
  subjects: readonly CountSubject[],
  name: string,
  entry?: PaletteEntry,
): { subjects: readonly CountSubject[]; active: CountSubject } | null {
  const trimmed = name.trim();
  if (!trimmed) return null;
  const existing = subjects.find((s) => s.name === trimmed);
  if (existing) return { subjects, active: existing };
  const active = { name: trimmed, colorId: (entry ?? nextSubjectColor(subjects)).id };
  return { subjects: [...subjects, active], active };
}

/** The palette entry of a stroke colour, case-insensitive. */
export const paletteEntryOfStroke = (color: string): PaletteEntry | undefined =>
  STROKE_PALETTE.find((e) => e.stroke.toLowerCase() === color.toLowerCase());
