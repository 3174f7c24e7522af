// The count tool's subjects: one chip per subject with its marker count, the active one with
// its colour picker, and an input to add a subject.
import { useMemo, useRef, useState } from "react";
import { Icon } from "../../core/ui/icon";
import { joinClasses } from "../../core/ui/join-classes";
import type { Markup } from "../../markups/markup";
import { ColorSwatchPicker } from "../../markups/takeoff/ColorSwatchPicker";
import { useDictionary } from "../../text/lang";
import { paletteColorAt, STROKE_PALETTE } from "../../markups/palette";
import styles from "./chrome.module.css";

export interface CountSubject {
  name: string;
  colorId?: string;
}

export const countSubjectColor = (subject: CountSubject): string =>
  STROKE_PALETTE.find((entry) => entry.id === subject.colorId)?.stroke ?? paletteColorAt(0).stroke;

function markerCounts(markups: readonly Markup[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const m of markups) {
    if (m.type !== "measurement" || m.geometry?.type !== "point") continue;
    const name = m.countSubject ?? m.subject;
    if (name) counts.set(name, (counts.get(name) ?? 0) + 1);
  }
  return counts;
}

export interface CountSubjectBarProps {
  subjects: readonly CountSubject[];
  active: string;
  annotations: readonly Markup[];
  onSelect(name: string): void;
  onAdd(name: string): void;
  onColor(name: string, color: string): void;
}

export function CountSubjectBar({ subjects, active, annotations, onSelect, onAdd, onColor }: CountSubjectBarProps) {
  const d = useDictionary();
  const t = d.toolbar.tools;
  const texts = d.countSubjects;
  const [adding, setAdding] = useState(false);
  const counts = useMemo(() => markerCounts(annotations), [annotations]);
  const closed = useRef(false);
  const open = () => {
    closed.current = false;
    setAdding(true);
  };
  // Enter closes the input, whose removal may blur it again: commit once.
  const commit = (text: string) => {
    if (closed.current) return;
    closed.current = true;
    setAdding(false);
    if (text.trim()) onAdd(text.trim());
  };
  return (
    <div className={styles.toolBar} role="group" aria-label={t.measureCount}>
      <strong className={styles.toolBarTitle}>
        <Icon name="count" size={16} />
        {t.measureCount}
      </strong>
      {subjects.map((subject) => {
        const color = countSubjectColor(subject);
        const pressed = subject.name === active;
        return (
          <span key={subject.name} className={styles.chipGroup}>
            <button
              type="button"
              aria-pressed={pressed}
              className={joinClasses(styles.subjectChip, pressed && styles.subjectChipActive)}
              style={pressed ? { borderColor: color } : undefined}
              onClick={() => onSelect(subject.name)}
            >
              <span className={styles.dot} style={{ background: color }} />
              {subject.name}
              <span className={styles.countBadge} style={{ background: color }}>
                {counts.get(subject.name) ?? 0}
              </span>
            </button>
            {pressed && <ColorSwatchPicker color={color} onChange={(c) => onColor(subject.name, c)} />}
          </span>
        );
      })}
      {adding ? (
        <input
          autoFocus
          className={styles.subjectInput}
          placeholder={texts.namePlaceholder}
          aria-label={texts.nameLabel}
          onBlur={(event) => commit(event.currentTarget.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") commit(event.currentTarget.value);
            else if (event.key === "Escape") {
              closed.current = true;
              setAdding(false);
            }
          }}
        />
      ) : (
        <button type="button" className={styles.iconGhost} aria-label={texts.add} onClick={open}>
          <Icon name="plus" size={14} />
        </button>
      )}
    </div>
  );
}
