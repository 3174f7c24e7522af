// How long ago something happened, in the reader's language; older than a week, its date.
import { formatLocalDate } from "../../workflows/status/values";

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

export function formatTimeAgo(time: number | null | undefined, now: number, lang: string): string {
  if (time === null || time === undefined || !Number.isFinite(time)) return "";
  const elapsed = Math.max(0, now - time);
  const en = lang === "en";
  if (elapsed < MINUTE) return en ? "just now" : "방금 전";
  if (elapsed < HOUR) return en ? `${Math.floor(elapsed / MINUTE)}m ago` : `${Math.floor(elapsed / MINUTE)}분 전`;
  if (elapsed < DAY) return en ? `${Math.floor(elapsed / HOUR)}h ago` : `${Math.floor(elapsed / HOUR)}시간 전`;
  if (elapsed < 7 * DAY) return en ? `${Math.floor(elapsed / DAY)}d ago` : `${Math.floor(elapsed / DAY)}일 전`;
  // The reader's own calendar day: a UTC date would show the day before in Korea until 09:00.
  return formatLocalDate(time);
}
