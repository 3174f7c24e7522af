// Renumbering an area in a reading order, previewed on the plan before it is applied.
import { useEffect, useMemo, useState } from "react";
import { useDictionary } from "../../text";
import type { SurveyEntry } from "../model";
import { BAND_PX_RANGE, renumberSurveyEntries, ROW_BAND_PX, type RenumberOptions, type RenumberPattern, type RenumberedEntry } from "../plan/renumber";

const PATTERNS: RenumberPattern[] = ["row-major", "col-major", "cw", "ccw"];

interface Props {
  entries: readonly SurveyEntry[];
  locked: boolean;
  onPreview: (numbers: ReadonlyMap<string, string> | null) => void;
  onApply: (renumbered: readonly RenumberedEntry[]) => void;
  onCancel: () => void;
}

export function RenumberDialog({ entries, locked, onPreview, onApply, onCancel }: Props) {
  const t = useDictionary().mobile.survey.renumber;
  const [options, setOptions] = useState<RenumberOptions>({ pattern: "row-major", bandPx: ROW_BAND_PX });
  const result = useMemo(() => renumberSurveyEntries(entries, options), [entries, options]);
  const changed = result.filter((r) => r.no !== r.from).length;
  const unpinned = entries.filter((e) => !e.pin).length;

  useEffect(() => {
    onPreview(new Map(result.map((r) => [r.uid, r.no])));
  }, [result, onPreview]);
  useEffect(() => () => onPreview(null), [onPreview]);

  const toggle = (key: "swapAxes" | "flipX" | "flipY") => setOptions({ ...options, [key]: !options[key] });
  return (
    <div role="dialog" aria-label={t.title} className="survey-dialog">
      <h3>{t.title}</h3>
      {locked && <p>{t.lockedNote}</p>}
      <div role="group" aria-label={t.pattern}>
        {PATTERNS.map((pattern) => (
          <button key={pattern} type="button" aria-pressed={options.pattern === pattern} title={t.patternHint[pattern]} onClick={() => setOptions({ ...options, pattern })}>
            {t.patterns[pattern]}
          </button>
        ))}
      </div>
      <p>{t.patternHint[options.pattern]}</p>
      <div role="group" aria-label={t.axisLabel}>
        {(["swapAxes", "flipX", "flipY"] as const).map((key) => (
          <label key={key}>
            <input type="checkbox" checked={!!options[key]} onChange={() => toggle(key)} />
            {t[key]}
          </label>
        ))}
        <small>{t.axisHint}</small>
      </div>
      {(options.pattern === "row-major" || options.pattern === "col-major") && (
        <label>
          {t.band} {options.bandPx} px
          <input
            type="range"
            min={BAND_PX_RANGE[0]}
            max={BAND_PX_RANGE[1]}
            value={options.bandPx ?? ROW_BAND_PX}
            onChange={(e) => setOptions({ ...options, bandPx: Number(e.target.value) })}
          />
          <small>{t.bandHint}</small>
        </label>
      )}
      <p role="status">
        {changed ? t.willChange(changed, entries.length) : t.noChange}
        {unpinned > 0 && ` · ${t.unpinnedTail(unpinned)}`}
      </p>
      <button type="button" disabled={locked || changed === 0} onClick={() => onApply(result)}>
        {t.apply}
      </button>
      <button type="button" onClick={onCancel}>
        {t.cancel}
      </button>
    </div>
  );
}
