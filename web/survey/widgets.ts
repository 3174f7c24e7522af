// The rules of the entry panel's inputs: which widget a field gets, the grid's order and
// folding, the gauge presets, stepping and the keypad's buffer.
import { directKey, MULTI_VALUE_FIELDS, type FieldValue, type SurveyFieldDef } from "./model";

export type WidgetKind = "multiGrid" | "grid" | "toggle" | "bool" | "gauge" | "counter" | "stepper" | "keypadStepper" | "note";

const COUNT_UNITS = ["EA", "ea", "개", "개소"];
const SMALL_UNITS = ["m", "cm", "m2", "m²"];

export function widgetOf(def: SurveyFieldDef): WidgetKind {
  if (def.inputType === "select") {
    if (MULTI_VALUE_FIELDS.includes(def.fieldKey)) return "multiGrid";
    return def.options.length >= 1 && def.options.length <= 3 ? "toggle" : "grid";
  }
  if (def.inputType === "bool") return "bool";
  if (def.inputType === "number") {
    if (def.fieldKey === "width_mm" || def.fieldKey === "crack_width_mm") return "gauge";
    if (def.unit && COUNT_UNITS.includes(def.unit)) return "counter";
    return SMALL_UNITS.includes(def.inputUnit ?? def.unit ?? "") ? "stepper" : "keypadStepper";
  }
  return "note";
}

/** The small and big step of a stepper. */
export function stepsOf(def: SurveyFieldDef): [number, number] {
  if (widgetOf(def) === "stepper") return [0.1, 1];
  return def.fieldKey === "length_mm" ? [100, 1000] : [50, 100];
}

export const gaugePresets = (defectType: FieldValue | undefined): number[] =>
  typeof defectType !== "string" || defectType === "" || defectType.includes("균열") ? [0.2, 0.3, 0.4] : [200, 300, 500, 600];

/** One step up or down: one decimal, never below 0; down from nothing or 0 clears. */
export function stepValue(value: number | null, delta: number): number | null {
  if (delta < 0 && (value ?? 0) <= 0) return null;
  return Math.max(0, Math.round(((value ?? 0) + delta) * 10) / 10);
}

export function stepperText(value: number | null, step: number): string {
  if (value === null) return "—";
  return step >= 1 && Number.isInteger(value) ? String(value) : value.toFixed(1);
}

export interface GridOption {
  value: string;
  recent: boolean;
}

/** Options and typed values, recent ones first; the first two recent ones carry the mark. */
export function gridOptions(def: SurveyFieldDef, recent: Record<string, string[]>): GridOption[] {
  const typed = (recent[directKey(def.fieldKey)] ?? []).filter((v) => !v.includes("+"));
  const all = [...new Set([...def.options, ...typed])];
  const used = (recent[def.fieldKey] ?? []).filter((v) => all.includes(v));
  return [...used, ...all.filter((v) => !used.includes(v))].map((value, i) => ({ value, recent: i < 2 && i < used.length }));
}

export type GridFold = "collapsed" | "expanded" | "all";
export interface GridView {
  shown: GridOption[];
  more: boolean;
  direct: boolean;
}

export function gridView(options: readonly GridOption[], chosen: readonly string[], fold: GridFold, multi: boolean): GridView {
  const isChosen = (o: GridOption) => chosen.includes(o.value);
  if (fold === "collapsed") {
    const picked = options.filter(isChosen);
    const suggestions = options.filter((o) => !isChosen(o)).slice(0, picked.length ? 1 : 2);
    return { shown: [...picked, ...suggestions], more: true, direct: false };
  }
  if (fold === "all") return { shown: [...options], more: false, direct: multi };
  const first = options.slice(0, 3);
  const hidden = options.length > 3;
  return { shown: [...options.slice(3).filter(isChosen), ...first], more: hidden, direct: multi && !hidden };
}

export interface KeypadState {
  buffer: string;
  /** The starting value is replaced by the first key typed. */
  fresh: boolean;
}
export type KeypadKey = "0" | "1" | "2" | "3" | "4" | "5" | "6" | "7" | "8" | "9" | "." | "back";
const KEYPAD_MAX = 8;

export const keypadStart = (value: FieldValue | undefined): KeypadState => ({ buffer: typeof value === "number" ? String(value) : "", fresh: true });

export function keypadPress(state: KeypadState, key: KeypadKey, decimals: boolean): KeypadState {
  const buffer = state.fresh ? "" : state.buffer;
  if (key === "back") return { buffer: state.fresh ? "" : buffer.slice(0, -1), fresh: false };
  if (key === ".") {
    const next = buffer === "" ? "0." : buffer + ".";
    if (!decimals || buffer.includes(".") || next.length > KEYPAD_MAX) return state;
    return { buffer: next, fresh: false };
  }
  if (buffer === "0") return { buffer: key, fresh: false };
  if (buffer.length >= KEYPAD_MAX) return { ...state, fresh: false, buffer };
  return { buffer: buffer + key, fresh: false };
}

export const keypadValue = (buffer: string): number | null => (buffer === "" || buffer === "." ? null : Number(buffer));
