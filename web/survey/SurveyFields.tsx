// The fields of the entry in progress, in the survey's order; the less used ones folded away.
import { useState } from "react";
import { useDictionary } from "../text";
import { FULL_AREA, MULTI_VALUE_FIELDS, fromInputUnit, splitMulti, toInputUnit, toggleMulti, type FieldValue, type SurveyEntry, type SurveyFieldDef } from "./model";

const FIRST = ["location", "member", "defect_type", "width_mm", "length_mm", "qty_ea", "cause", "structural"];
const FOLDED = ["depth_mm", "progressing", "leaking", "note"];

export function orderedFields(defs: readonly SurveyFieldDef[]): SurveyFieldDef[] {
  const rank = (d: SurveyFieldDef) => (FIRST.includes(d.fieldKey) ? FIRST.indexOf(d.fieldKey) : FIRST.length);
  return [...defs].sort((a, b) => rank(a) - rank(b) || a.sortOrder - b.sortOrder);
}

/** Whether a field stays folded until the remaining fields are opened. */
export function isFolded(def: SurveyFieldDef, entry: SurveyEntry): boolean {
  if (def.fieldKey === "location") return false;
  const value = entry.values[def.fieldKey];
  if (value !== null && value !== undefined && value !== "" && value !== (def.defaultValue ?? null)) return false;
  const firstType = splitMulti(entry.values.defect_type)[0] ?? "";
  if (def.fieldKey === "depth_mm" && firstType && !firstType.includes("균열")) return false;
  if (def.fieldKey === "leaking" && (firstType.includes("습식") || firstType.includes("누수"))) return false;
  return FOLDED.includes(def.fieldKey) || def.inputType === "text";
}

interface Props {
  defs: readonly SurveyFieldDef[];
  entry: SurveyEntry;
  onChange: (fieldKey: string, value: FieldValue) => void;
  disabled: boolean;
}

export function SurveyFields({ defs, entry, onChange, disabled }: Props) {
  const t = useDictionary().mobile.survey;
  const [open, setOpen] = useState(false);
  const ordered = orderedFields(defs);
  const hidden = open ? [] : ordered.filter((d) => isFolded(d, entry));
  return (
    <div className="survey-fields">
      {ordered
        .filter((d) => !hidden.includes(d))
        .map((def) => (
          <fieldset key={def.fieldKey} className="survey-field" disabled={disabled}>
            <legend>
              {def.label}
              {def.required && <span className="survey-required"> · {t.required}</span>}
              {def.inputUnit || def.unit ? <span className="survey-unit"> ({def.inputUnit ?? def.unit})</span> : null}
            </legend>
            <FieldInput def={def} value={entry.values[def.fieldKey] ?? null} onChange={(v) => onChange(def.fieldKey, v)} />
          </fieldset>
        ))}
      <button type="button" className="survey-more-fields" onClick={() => setOpen((o) => !o)}>
        {open ? t.less : `${t.moreFields} · ${hidden.map((d) => d.label).join(", ")}`}
      </button>
    </div>
  );
}

function FieldInput({ def, value, onChange }: { def: SurveyFieldDef; value: FieldValue; onChange: (v: FieldValue) => void }) {
  const t = useDictionary().mobile.survey;
  if (def.inputType === "bool") {
    const yes = def.fieldKey === "structural" ? `O ${t.structuralYes}` : "O";
    const no = def.fieldKey === "structural" ? `X ${t.structuralNo}` : "X";
    return (
      <div className="survey-toggle">
        <button type="button" aria-pressed={value === true} onClick={() => onChange(true)}>{yes}</button>
        <button type="button" aria-pressed={value === false} onClick={() => onChange(false)}>{no}</button>
      </div>
    );
  }
  if (def.inputType === "select") {
    const multi = MULTI_VALUE_FIELDS.includes(def.fieldKey);
    const chosen = multi ? splitMulti(value) : typeof value === "string" ? [value] : [];
    const extra = chosen.filter((c) => !def.options.includes(c));
    return (
      <div className="survey-grid">
        {[...def.options, ...extra].map((option) => (
          <button
            key={option}
            type="button"
            aria-pressed={chosen.includes(option)}
            onClick={() => onChange(multi ? toggleMulti(value, option) : chosen.includes(option) ? null : option)}
          >
            {option}
          </button>
        ))}
      </div>
    );
  }
  if (def.inputType === "number") {
    const shown = typeof value === "number" ? String(toInputUnit(def, value)) : "";
    return (
      <div className="survey-number">
        <input
          type="number"
          inputMode="decimal"
          min={0}
          aria-label={def.label}
          value={value === FULL_AREA ? "" : shown}
          placeholder={value === FULL_AREA ? t.fullArea : "—"}
          onChange={(e) => {
            const typed = e.target.value === "" ? null : Number(e.target.value);
            onChange(typed === null || !Number.isFinite(typed) ? null : fromInputUnit(def, Math.max(0, typed)));
          }}
        />
        {def.fieldKey === "width_mm" && (
          <button type="button" aria-pressed={value === FULL_AREA} onClick={() => onChange(value === FULL_AREA ? null : FULL_AREA)}>
            {t.fullArea}
          </button>
        )}
      </div>
    );
  }
  return (
    <input
      type="text"
      aria-label={def.label}
      placeholder={t.noteHint}
      value={typeof value === "string" ? value : ""}
      onChange={(e) => onChange(e.target.value === "" ? null : e.target.value)}
    />
  );
}
