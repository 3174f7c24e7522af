// The plan view's controls beside the zoom: add mode, the pin-style popover and, in select
// mode, the alignment toolbar.
import { useState, type KeyboardEvent } from "react";
import { useDictionary } from "../../text";
import type { AlignOperation } from "./pins";
import { clampPinPct, clampUiPct, pinScaleOf, type PinShape, type PinSize, type SurveyPinStyle } from "../prefs";

const OPERATIONS: AlignOperation[][] = [
  ["left", "hcenter", "right"],
  ["top", "vmiddle", "bottom"],
  ["hdist", "vdist"],
];
const SIZES: PinSize[] = ["s", "m", "l"];
const SHAPES: PinShape[] = ["circle", "square", "diamond"];

export function AddModeSwitch({ on, onChange }: { on: boolean; onChange: (on: boolean) => void }) {
  const t = useDictionary().mobile.survey.addMode;
  return (
    <button type="button" role="switch" aria-checked={on} onClick={() => onChange(!on)}>
      {t.label} {on ? t.on : t.off}
    </button>
  );
}

/** A percentage typed in up to three digits, applied on blur or Enter. */
function PercentField({ label, value, step, min, max, onApply }: { label: string; value: number; step: number; min: number; max: number; onApply: (n: number) => void }) {
  const [text, setText] = useState(String(value));
  const apply = () => {
    const n = Number(text);
    if (text !== "" && Number.isFinite(n)) onApply(n);
    else setText(String(value));
  };
  return (
    <label>
      {label}
      <input
        type="number"
        inputMode="numeric"
        min={min}
        max={max}
        step={step}
        value={text}
        onChange={(e) => setText(e.target.value.replace(/\D/g, "").slice(0, 3))}
        onBlur={apply}
        onKeyDown={(e: KeyboardEvent) => e.key === "Enter" && apply()}
      />
      %
    </label>
  );
}

export function PinStylePopover(props: { style: SurveyPinStyle; onStyle: (s: SurveyPinStyle) => void; uiPct: number; onUiPct: (pct: number) => void }) {
  const t = useDictionary().mobile.survey.pinStyle;
  const [open, setOpen] = useState(false);
  const { style } = props;
  const pct = Math.round(pinScaleOf(style) * 100);
  return (
    <span className="survey-pin-style">
      <button type="button" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        {t.open}
      </button>
      {open && (
        <div role="dialog" aria-label={t.open} className="survey-popover">
          <div role="group" aria-label={t.size}>
            {SIZES.map((size) => (
              <button key={size} type="button" aria-pressed={style.pct === undefined && style.size === size} onClick={() => props.onStyle({ size, shape: style.shape })}>
                {t.sizes[size]}
              </button>
            ))}
            <PercentField key={`pin-${pct}`} label={t.size} value={pct} step={10} min={50} max={300} onApply={(n) => props.onStyle({ ...style, pct: clampPinPct(Math.round(n / 10) * 10) })} />
          </div>
          <div role="group" aria-label={t.shape}>
            {SHAPES.map((shape) => (
              <button key={shape} type="button" aria-pressed={style.shape === shape} onClick={() => props.onStyle({ ...style, shape })}>
                {t.shapes[shape]}
              </button>
            ))}
          </div>
          <PercentField key={`ui-${props.uiPct}`} label={t.text} value={props.uiPct} step={10} min={80} max={140} onApply={(n) => props.onUiPct(clampUiPct(n))} />
          <p>{t.note}</p>
        </div>
      )}
    </span>
  );
}

export function AlignToolbar(props: { count: number; onAlign: (op: AlignOperation) => void; onMerge: () => void; onAll: () => void; canUndo: boolean; onUndo: () => void; onDone: () => void }) {
  const t = useDictionary().mobile.survey.align;
  return (
    <div role="toolbar" aria-label={t.select} className="survey-align">
      <span>{t.count(props.count)}</span>
      {OPERATIONS.map((group, i) => (
        <span key={i} className="survey-align-group">
          {group.map((op) => (
            <button key={op} type="button" disabled={props.count < (op === "hdist" || op === "vdist" ? 3 : 2)} onClick={() => props.onAlign(op)}>
              {t.ops[op]}
            </button>
          ))}
        </span>
      ))}
      <button type="button" title={t.mergeHint} disabled={props.count < 2} onClick={props.onMerge}>
        {t.merge}
      </button>
      <button type="button" onClick={props.onAll}>
        {t.all}
      </button>
      <button type="button" disabled={!props.canUndo} onClick={props.onUndo}>
        {t.undo}
      </button>
      <button type="button" onClick={props.onDone}>
        {t.done}
      </button>
    </div>
  );
}
