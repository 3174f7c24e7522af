// The two interface languages; Korean is the default and the fallback.
export type Lang = "ko" | "en";

export function normaliseLang(value: unknown): Lang {
  return value === "en" ? "en" : "ko";
}

const KO_GROUPING = new Intl.NumberFormat("ko-KR");
const EN_GROUPING = new Intl.NumberFormat("en-US");

/** A count written with "," every three digits, as both languages do. */
export function formatCount(n: number, lang: Lang = "ko"): string {
  return (lang === "en" ? EN_GROUPING : KO_GROUPING).format(n);
}

/** English noun for a count: singular only when the count is exactly 1. */
export function englishPlural(n: number, singular: string, plural = `${singular}s`): string {
  return n === 1 ? singular : plural;
}

/** "{n} item(s)" in English with the grouped count. */
export function englishCount(n: number, singular: string, plural = `${singular}s`): string {
  return `${formatCount(n, "en")} ${englishPlural(n, singular, plural)}`;
}

const LOCALES: Readonly<Record<Lang, string>> = { ko: "ko-KR", en: "en-US" };

/** A date as the language writes it ("2026. 3. 2." or "3/2/2026"); "—" for none. */
export function formatDate(value: string | Date | null | undefined, lang: Lang): string {
  return value ? new Date(value).toLocaleDateString(LOCALES[lang]) : "—";
}

/** A moment as the language writes it, to the minute; "—" for none. */
export function formatDateTime(value: string | Date | null | undefined, lang: Lang): string {
  return value ? new Date(value).toLocaleString(LOCALES[lang], { dateStyle: "medium", timeStyle: "short" }) : "—";
}

/** Each language's own name, shown the same whatever the interface language. */
export const LANGUAGE_NAMES: Readonly<Record<Lang, string>> = { ko: "한국어", en: "English" };
