// The drawing scale an analysis read, as one of the calibration presets.
import { SCALE_PRESETS, type ScalePreset } from "../../markups/calibration";

const RATIO = /1\s*[:/]\s*([\d.,]+)/;

/** "1:N" or "1/N" anywhere in the text, matched to the nearest preset (the first wins a tie). */
export function detectScalePreset(text: string | null | undefined): ScalePreset | null {
  const match = RATIO.exec(text ?? "");
  if (!match) return null;
  const n = Number(match[1]!.replace(/,/g, ""));
  if (!Number.isFinite(n) || n <= 0) return null;
  let best: ScalePreset = SCALE_PRESETS[0];
  let bestGap = Infinity;
  for (const preset of SCALE_PRESETS) {
    const gap = Math.abs(Number(preset.slice(2)) - n);
    if (gap < bestGap) {
      best = preset;
      bestGap = gap;
    }
  }
  return best;
}
