// The fields of the entry in progress, in the survey's order; the less used ones folded away.
import { useState } from "react";
import { useDictionary } from "../../text";
import { customValue, directKey, FULL_AREA, fromInputUnit, splitMulti, toInputUnit, toggleMulti, type FieldValue, type SurveyEntry, type SurveyFieldDef } from "../model";
import { gaugePresets, gridOptions, gridView, keypadPress, keypadStart, keypadValue, stepperText, stepsOf, stepValue, widgetOf, type GridFold, type KeypadKey } from "../widgets";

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
  recent: Record<string, string[]>;
  /** Adds a value to a recent list (a field key, or one followed by "#direct"). */
  onRemember: (key: string, value: string) => void;
  disabled: boolean;
}

export function SurveyFields({ defs, entry, onChange, recent, onRemember, disabled }: Props) {
  const t = useDictionary().mobile.survey;
  const [open, setOpen] = useState(false);
  const [pad, setPad] = useState<SurveyFieldDef | null>(null);
  const ordered = orderedFields(defs);
  const hidden = open ? [] : ordered.filter((d) => isFolded(d, entry));
  const field = (def: SurveyFieldDef) => ({
    def,
    value: entry.values[def.fieldKey] ?? null,
    onChange: (v: FieldValue) => onChange(def.fieldKey, v),
    entry,
    recent,
    onRemember,
    openPad: () => setPad(def),
  });
  return (
    <div className="survey-fields" key={entry.uid}>
      {ordered
        .filter((d) => !hidden.includes(d))
        .map((def) => (
          <fieldset key={def.fieldKey} className="survey-field" disabled={disabled} data-group={groupOf(def)}>
            <legend>
              {def.label}
              {def.required && <span className="survey-required"> · {t.required}</span>}
              {def.inputUnit || def.unit ? <span className="survey-unit"> ({def.inputUnit ?? def.unit})</span> : null}
            </legend>
            <FieldInput {...field(def)} />
          </fieldset>
        ))}
      <button type="button" className="survey-more-fields" onClick={() => setOpen((o) => !o)}>
        {open ? t.less : `${t.moreFields} · ${hidden.map((d) => d.label).join(", ")}`}
      </button>
      {pad && (
        <Keypad
          def={pad}
          value={entry.values[pad.fieldKey] ?? null}
          onDone={(v) => {
            if (v !== undefined) onChange(pad.fieldKey, v);
            setPad(null);
          }}
        />
      )}
    </div>
  );
}

const SIZE_FIELDS = ["width_mm", "length_mm", "depth_mm", "qty_ea"];
const groupOf = (def: SurveyFieldDef) => (["location", "member", "defect_type"].includes(def.fieldKey) ? "what" : SIZE_FIELDS.includes(def.fieldKey) ? "size" : "rest");

interface FieldProps {
  def: SurveyFieldDef;
  value: FieldValue;
  onChange: (v: FieldValue) => void;
  entry: SurveyEntry;
  recent: Record<string, string[]>;
  onRemember: (key: string, value: string) => void;
  openPad: () => void;
}

function FieldInput(props: FieldProps) {
  const t = useDictionary().mobile.survey;
  const { def, value, onChange } = props;
  const kind = widgetOf(def);
  if (kind === "bool") {
    const yes = def.fieldKey === "structural" ? `O ${t.structuralYes}` : "O";
    const no = def.fieldKey === "structural" ? `X ${t.structuralNo}` : "X";
    return (
      <div className="survey-toggle">
        <button type="button" aria-pressed={value === true} onClick={() => onChange(true)}>{yes}</button>
        <button type="button" aria-pressed={value === false} onClick={() => onChange(false)}>{no}</button>
      </div>
    );
  }
  if (kind === "toggle")
    return (
      <div className="survey-toggle">
        {def.options.map((option) => (
          <button key={option} type="button" aria-pressed={value === option} onClick={() => onChange(value === option ? null : option)}>
            {option}
          </button>
        ))}
      </div>
    );
  if (kind === "grid" || kind === "multiGrid") return <Grid {...props} multi={kind === "multiGrid"} />;
  if (kind === "gauge") {
    const presets = gaugePresets(props.entry.values.defect_type);
    const custom = value === FULL_AREA ? t.fullArea : typeof value === "number" && !presets.includes(toInputUnit(def, value)) ? String(toInputUnit(def, value)) : t.direct;
    return (
      <div className="survey-number">
        {presets.map((p) => {
          const chosen = typeof value === "number" && toInputUnit(def, value) === p;
          return (
            <button key={p} type="button" aria-pressed={chosen} onClick={() => onChange(chosen ? null : fromInputUnit(def, p))}>
              {p}
            </button>
          );
        })}
        <button type="button" aria-pressed={custom !== t.direct} onClick={props.openPad}>
          {custom}
        </button>
      </div>
    );
  }
  if (kind === "counter") {
    const n = typeof value === "number" ? value : 1;
    return (
      <div className="survey-number">
        <button type="button" aria-label={`${def.label} −`} disabled={n <= 1} onClick={() => onChange(n - 1)}>−</button>
        <span>
          {n} {def.unit}
        </span>
        <button type="button" aria-label={`${def.label} +`} onClick={() => onChange(n + 1)}>+</button>
      </div>
    );
  }
  if (kind === "stepper" || kind === "keypadStepper") {
    const [step, big] = stepsOf(def);
    const shown = typeof value === "number" ? toInputUnit(def, value) : null;
    const by = (delta: number) => {
      const next = stepValue(shown, delta);
      onChange(next === null ? null : fromInputUnit(def, next));
    };
    return (
      <div className="survey-number">
        <button type="button" aria-label={`${def.label} −${big}`} onClick={() => by(-big)}>−{big}</button>
        <button type="button" aria-label={`${def.label} −${step}`} onClick={() => by(-step)}>−{step}</button>
        <button type="button" aria-label={def.label} onClick={props.openPad}>
          {value === FULL_AREA ? t.fullArea : stepperText(shown, step)}
        </button>
        <button type="button" aria-label={`${def.label} +${step}`} onClick={() => by(step)}>+{step}</button>
        <button type="button" aria-label={`${def.label} +${big}`} onClick={() => by(big)}>+{big}</button>
      </div>
    );
  }
  return <Note {...props} />;
}

function Grid({ def, value, onChange, entry, recent, onRemember, multi }: FieldProps & { multi: boolean }) {
  const t = useDictionary().mobile.survey;
  const chosen = multi ? splitMulti(value) : typeof value === "string" && value ? [value] : [];
  const [touched, setTouched] = useState(false);
  const [fold, setFold] = useState<GridFold | null>(null);
  const [typing, setTyping] = useState<string | null>(null);
  const effective: GridFold = fold ?? (chosen.length && !(multi && touched) ? "collapsed" : "expanded");
  const options = gridOptions(def, recent);
  const extra = chosen.filter((c) => !options.some((o) => o.value === c)).map((v) => ({ value: v, recent: false }));
  const view = gridView([...options, ...extra], chosen, effective, multi);
  const pick = (option: string) => {
    onRemember(def.fieldKey, option);
    if (multi) {
      setTouched(true);
      // A value carried over from the last entry is a suggestion: the first choice replaces it.
      onChange(entry.statuses[def.fieldKey] === "confirmed" ? toggleMulti(value, option) : option);
    } else {
      onChange(chosen.includes(option) ? null : option);
      setFold("collapsed");
    }
  };
  const typed = () => {
    const v = customValue(typing ?? "");
    setTyping(null);
    if (!v) return;
    onRemember(directKey(def.fieldKey), v);
    if (!chosen.includes(v)) pick(v);
  };
  return (
    <div className="survey-grid">
      {view.shown.map((o) => (
        <button key={o.value} type="button" aria-pressed={chosen.includes(o.value)} onClick={() => pick(o.value)}>
          {o.value}
          {o.recent && <small className="survey-recent"> {t.recent}</small>}
        </button>
      ))}
      {view.more && (
        <button type="button" onClick={() => setFold(effective === "collapsed" ? "expanded" : "all")}>
          {t.moreShort}
        </button>
      )}
      {view.direct &&
        (typing === null ? (
          <button type="button" onClick={() => setTyping("")}>
            {t.directInput}
          </button>
        ) : (
          <input
            autoFocus
            aria-label={`${def.label} ${t.directInput}`}
            value={typing}
            onChange={(e) => setTyping(e.target.value)}
            onBlur={typed}
            onKeyDown={(e) => e.key === "Enter" && typed()}
          />
        ))}
    </div>
  );
}

function Note({ def, value, onChange, recent, onRemember }: FieldProps) {
  const t = useDictionary().mobile.survey;
  const [typing, setTyping] = useState<string | null>(null);
  const current = typeof value === "string" && value ? value : null;
  const offered = [...new Set([...(current ? [current] : []), ...(recent[def.fieldKey] ?? [])])].slice(0, 4);
  const commit = () => {
    const text = (typing ?? "").trim();
    setTyping(null);
    onChange(text || null);
    if (text) onRemember(def.fieldKey, text);
  };
  if (typing !== null)
    return (
      <div className="survey-note">
        <textarea autoFocus aria-label={def.label} placeholder={t.noteHint} value={typing} onChange={(e) => setTyping(e.target.value)} />
        <button type="button" onClick={commit}>{t.padOk}</button>
        <button type="button" onClick={() => setTyping(null)}>{t.padCancel}</button>
      </div>
    );
  return (
    <div className="survey-grid">
      {offered.map((v) => (
        <button key={v} type="button" aria-pressed={v === current} onClick={() => onChange(v)}>
          {v}
        </button>
      ))}
      <button type="button" onClick={() => setTyping(current ?? "")}>{t.noteDirect}</button>
      {current && <button type="button" onClick={() => onChange(null)}>{t.clear}</button>}
    </div>
  );
}

const PAD_KEYS: KeypadKey[] = ["1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "0", "back"];

/** `undefined` on cancel; otherwise the value to store (null for none). */
function Keypad({ def, value, onDone }: { def: SurveyFieldDef; value: FieldValue; onDone: (v: FieldValue | undefined) => void }) {
  const t = useDictionary().mobile.survey;
  const [state, setState] = useState(() => keypadStart(typeof value === "number" ? toInputUnit(def, value) : null));
  const ok = () => {
    const typed = keypadValue(state.buffer);
    onDone(typed === null ? null : fromInputUnit(def, typed));
  };
  return (
    <div role="dialog" aria-label={def.label} className="survey-dialog survey-keypad">
      <h4>
        {def.label} <span className="survey-unit">{def.inputUnit ?? def.unit}</span>
      </h4>
      <output aria-live="polite">{state.buffer || "—"}</output>
      <div className="survey-keys">
        {PAD_KEYS.map((key) => (
          <button key={key} type="button" aria-label={key === "back" ? t.padBack : key} onClick={() => setState(keypadPress(state, key, true))}>
            {key === "back" ? "⌫" : key}
          </button>
        ))}
      </div>
      {def.fieldKey === "width_mm" && (
        <button type="button" onClick={() => onDone(FULL_AREA)}>
          {t.fullArea}
        </button>
      )}
      <button type="button" onClick={() => onDone(undefined)}>{t.padCancel}</button>
      <button type="button" onClick={() => onDone(null)}>{t.clear}</button>
      <button type="button" onClick={ok}>{t.padOk}</button>
    </div>
  );
}
