// "3h ago" style texts of the project lists, in both dictionaries.
import { fillPlaceholders, translatorFor } from "../../text/translator";
import type { Lang } from "../../text/language";

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;
const WEEK = 7 * DAY;

/** A missing, unreadable or future time reads as now. */
export function relativeTime(time: string | number | Date | null | undefined, lang: Lang, now = Date.now()): string {
  const t = translatorFor(lang);
  const at = time === null || time === undefined ? NaN : new Date(time).getTime();
  const elapsed = Number.isFinite(at) ? Math.max(0, now - at) : 0;
  const say = (key: string, unit: number) => fillPlaceholders(t(key), { n: Math.floor(elapsed / unit) });
  if (elapsed < MINUTE) return t("sh_just_now");
  if (elapsed < HOUR) return say("psv_minutes_ago", MINUTE);
  if (elapsed < DAY) return say("psv_hours_ago", HOUR);
  if (elapsed < WEEK) return say("psv_days_ago", DAY);
  return say("psv_weeks_ago", WEEK);
}
