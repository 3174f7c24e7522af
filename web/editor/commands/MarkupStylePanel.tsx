// The side panel's style card for the selection: stroke, opacity, fill and text controls.
import { useEffect, useRef, type ChangeEvent } from "react";
import type { FontFamily, Markup, MarkupStyle } from "../../markups/markup";
import { NumberInput } from "../../core/ui/scoped/NumberInput";
import { useDictionary } from "../../text/lang";
import chrome from "../chrome/chrome.module.css";
import { MARKUP_FONTS } from "../painter/fonts";
import styles from "./stylePanel.module.css";
import { clampFontSize, fillStyle, STYLE_RANGES, stylePanelState } from "./stylePanel";

export interface MarkupStylePanelProps {
  /** The selected markups in the store, in selection order. */
  selected: readonly Markup[];
  /** `live` while a slider moves: the steps make one change that ends with `onGestureEnd`. */
  onChange(style: Partial<MarkupStyle>, live?: boolean): void;
  onGestureEnd(): void;
}

const numberOf = (event: ChangeEvent<HTMLInputElement>) => Number(event.target.value);

/** A slider's drag or key press ends on release, wherever the pointer is then, or when it loses focus. */
function useSliderGesture(onGestureEnd: () => void) {
  const end = useRef(onGestureEnd);
  end.current = onGestureEnd;
  useEffect(() => () => end.current(), []);
  return {
    onPointerDown: () => window.addEventListener("pointerup", () => end.current(), { once: true }),
    onKeyUp: () => end.current(),
    onBlur: () => end.current(),
  };
}

export function MarkupStylePanel({ selected, onChange, onGestureEnd }: MarkupStylePanelProps) {
  const t = useDictionary().markupStyle;
  const slider = useSliderGesture(onGestureEnd);
  const state = stylePanelState(selected);
  if (!state) return null;
  const { fill, text } = state;
  return (
    <section className={chrome.card} aria-label={t.title}>
      <header className={chrome.cardHead}>
        <strong>{t.title}</strong>
      </header>
      <label className={styles.row}>
        <span>{t.strokeColor}</span>
        <input type="color" value={state.strokeColor} onChange={(e) => onChange({ strokeColor: e.target.value })} />
      </label>
      <label className={styles.row}>
        <span>{t.strokeWidth(state.strokeWidth.toFixed(1))}</span>
        <input type="range" {...STYLE_RANGES.strokeWidth} {...slider} value={state.strokeWidth} onChange={(e) => onChange({ strokeWidth: numberOf(e) }, true)} />
      </label>
      <label className={styles.row}>
        <span>{t.opacity(Math.round(state.opacity * 100))}</span>
        <input type="range" {...STYLE_RANGES.opacity} {...slider} value={state.opacity} onChange={(e) => onChange({ opacity: numberOf(e) }, true)} />
      </label>
      {fill && (
        <>
          <label className={styles.row}>
            <span>{t.fillColor}</span>
            <input type="color" value={fill.color} onChange={(e) => onChange(fillStyle(e.target.value, fill.opacity))} />
          </label>
          <label className={styles.row}>
            <span>{t.fillOpacity(Math.round(fill.opacity * 100))}</span>
            <input type="range" {...STYLE_RANGES.fillOpacity} {...slider} value={fill.opacity} onChange={(e) => onChange(fillStyle(fill.color, numberOf(e)), true)} />
          </label>
        </>
      )}
      {text && (
        <>
          <label className={styles.row}>
            <span>{t.fontFamily}</span>
            <select value={text.fontFamily} onChange={(e) => onChange({ fontFamily: e.target.value as FontFamily })}>
              {MARKUP_FONTS.map((font) => (
                <option key={font.id} value={font.id}>
                  {font.label}
                </option>
              ))}
            </select>
          </label>
          <NumberInput
            label={t.fontSize}
            {...STYLE_RANGES.fontSize}
            precision={0}
            value={text.fontSize}
            onValueChange={(size) => onChange({ fontSize: clampFontSize(size) })}
          />
        </>
      )}
    </section>
  );
}
