// "5분 전" for comment threads and activity lists; a week or more shows the local date.
import { normaliseLang, type Lang } from "../text/language";
import { formatLocalDate } from "../core/local-date";
import { TIME_AGO_STRINGS } from "./time-ago-text";

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

export function formatTimeAgo(time: number | null | undefined, now: number, lang: Lang | string): string {
  if (time === null || time === undefined || !Number.isFinite(time)) return "";
  const s = TIME_AGO_STRINGS[normaliseLang(lang)];
  const elapsed = Math.max(0, now - time);
  if (elapsed < MINUTE) return s.now;
  if (elapsed < HOUR) return s.minutes(Math.floor(elapsed / MINUTE));
  if (elapsed < DAY) return s.hours(Math.floor(elapsed / HOUR));
  if (elapsed < 7 * DAY) return s.days(Math.floor(elapsed / DAY));
  return formatLocalDate(time);
}
