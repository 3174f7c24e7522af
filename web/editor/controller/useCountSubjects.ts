// The count tool's subjects for this editor: the list the count bar shows and the active one,
// kept in step with the tool.
import { useEffect, useState } from "react";
import type { CountSubject } from "../chrome/CountSubjectBar";
import { addCountSubject, countSubjectEntry, INITIAL_COUNT_SUBJECTS, paletteEntryOfStroke } from "../integrations/countSubjects";
import type { MeasureCountTool, PaletteEntry } from "../tools/types";

export function useCountSubjects(tool: MeasureCountTool) {
  const [subjects, setSubjects] = useState<readonly CountSubject[]>(INITIAL_COUNT_SUBJECTS);
  const [active, setActive] = useState(INITIAL_COUNT_SUBJECTS[0]!.name);
  useEffect(() => tool.setSubject(INITIAL_COUNT_SUBJECTS[0]!.name, countSubjectEntry(INITIAL_COUNT_SUBJECTS[0]!)), [tool]);
  const choose = (subject: CountSubject) => {
    setActive(subject.name);
    tool.setSubject(subject.name, countSubjectEntry(subject));
  };
  /** Adds the subject when missing (with the entry's colour, else the next free one) and makes it active. */
  const activate = (name: string, entry?: PaletteEntry) => {
    const added = addCountSubject(subjects, name, entry);
    if (!added) return;
    setSubjects(added.subjects);
    choose(added.active);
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
      const entry = paletteEntryOfStroke(color);
      if (!entry) return;
      setSubjects(subjects.map((s) => (s.name === name ? { ...s, colorId: entry.id } : s)));
      if (name === active) tool.setSubject(name, entry);
    },
  };
}
