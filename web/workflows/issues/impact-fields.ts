// The impact fields of an issue as typed and as saved.
import { parseLooseNumber } from "../status";

export type Measurements = Readonly<Record<string, string>>;

/** "key=value, key=value": parts without a key or a value are dropped; none gives null. */
export function parseMeasurements(text: string): Measurements | null {
  const entries: [string, string][] = [];
  for (const part of text.split(",")) {
    const at = part.indexOf("=");
    if (at < 0) continue;
    const key = part.slice(0, at).trim();
    const value = part.slice(at + 1).trim();
    if (key && value) entries.push([key, value]);
  }
  return entries.length > 0 ? Object.fromEntries(entries) : null;
}

export function formatMeasurements(measurements: Measurements | null | undefined): string {
  return Object.entries(measurements ?? {})
    .map(([key, value]) => `${key}=${value}`)
    .join(", ");
}

// The cost impact is read with parseLooseNumber as it stands.
/** The root cause keeps the text as typed unless it is all blank. */
export const rootCauseValue = (text: string): string | null => (text.trim() ? text : null);
export const trimmedOrNull = (text: string): string | null => text.trim() || null;
export function scheduleImpactValue(text: string): number | null {
  const days = parseLooseNumber(text);
  return days === null ? null : Math.trunc(days) || 0;
}
