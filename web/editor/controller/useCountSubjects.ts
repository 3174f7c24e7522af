// The count tool's subjects for this editor: the list the count bar shows and the active one,
// kept in step with the tool.
import { useState } from "react";
import type { CountSubject } from "../chrome/CountSubjectBar";
import { paletteColorAt, STROKE_PALETTE } from "../library/palette";
import { DEFAULT_COUNT_SUBJECT } from "../tools/measureCount";
import type { MeasureCountTool, PaletteEntry } from "../tools/types";

const entryOf = (subject: CountSubject): PaletteEntry => STROKE_PALETTE.find((e) => e.id === subject.colorId) ?? paletteColorAt(0);

export function useCountSubjects(tool: MeasureCountTool) {
  const [subjects, setSubjects] = useState<readonly CountSubject[]>([{ name: DEFAULT_COUNT_SUBJECT, colorId: paletteColorAt(0).id }]);
  const [active, setActive] = useState(DEFAULT_COUNT_SUBJECT);
  const choose = (subject: CountSubject) => {
    setActive(subject.name);
    tool.setSubject(subject.name, entryOf(subject));
  };
  /** Adds the subject when missing (with the entry's colour) and makes it active. */
  const activate = (name: string, entry?: PaletteEntry) => {
    const existing = subjects.find((s) => s.name === name);
    const subject = existing ?? { name, colorId: (entry ?? paletteColorAt(subjects.length)).id };
    if (!existing) setSubjects((list) => [...list, subject]);
    choose(subject);
  };
  return {
    subjects,
    active,
    select: (name: string) => {
      const subject = subjects.find((s) => s.name === name);
      if (subject) choose(subject);
    },
    activate,
    setColor: (name: string, color: string) => {
      const entry = STROKE_PALETTE.find((e) => e.stroke.toLowerCase() === color.toLowerCase());
      if (!entry) return;
      const next = subjects.map((s) => (s.name === name ? { ...s, colorId: entry.id } : s));
      setSubjects(next);
      if (name === active) tool.setSubject(name, entry);
    },
  };
}
