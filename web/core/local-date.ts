// "Today" is the user's calendar day: a UTC date would be yesterday in Korea until 09:00.
const pad = (n: number, width: number) => String(n).padStart(width, "0");

/** The local calendar date as YYYY-MM-DD. */
export function formatLocalDate(time: Date | number = new Date()): string {
  const date = new Date(time);
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1, 2)}-${pad(date.getDate(), 2)}`;
}

const LOCALES = { ko: "ko-KR", en: "en-US" } as const;
const formats = new Map<string, Intl.DateTimeFormat>();

/**
 * A stored time (UTC) as the user sees it: the local date, with the time when asked, in the
 * language's own form. A text that is no time comes back as it is.
 */
export function formatLocalTime(value: string, lang: keyof typeof LOCALES, withTime = false): string {
  const time = new Date(value);
  if (Number.isNaN(time.getTime())) return value;
  const key = `${lang}:${withTime}`;
  let format = formats.get(key);
  if (!format) {
    format = new Intl.DateTimeFormat(LOCALES[lang], withTime ? { dateStyle: "medium", timeStyle: "short" } : { dateStyle: "medium" });
    formats.set(key, format);
  }
  return format.format(time);
}
