import { FLAT_DICTIONARY } from "./flat";
import { formatCount } from "./language";

/** A flat-dictionary lookup of one language. */
export type Translator = (key: string) => string;

function own(table: Readonly<Record<string, string>>, key: string): string | undefined {
  return Object.hasOwn(table, key) ? table[key] : undefined;
}

export interface FlatTables {
  ko: Readonly<Record<string, string>>;
  en: Readonly<Record<string, string>>;
}

/** Lookup in the language's table, then in Korean, then the key itself; "" stays "". */
export function translatorFor(lang: unknown, tables: FlatTables = FLAT_DICTIONARY): Translator {
  const table = lang === "en" ? tables.en : tables.ko;
  return (key) => own(table, key) ?? own(tables.ko, key) ?? key;
}

/**
 * A count's text: the key's "_one" form when English counts exactly one (the other form
 * otherwise and in Korean), "{n}" filled with the grouped count.
 */
export function countText(t: Translator, lang: unknown, key: string, n: number, values: Readonly<Record<string, string | number>> = {}): string {
  const one = `${key}_one`;
  const text = lang === "en" && n === 1 && t(one) !== one ? t(one) : t(key);
  return fillPlaceholders(text, { ...values, n: formatCount(n, lang === "en" ? "en" : "ko") });
}

/** Replaces every "{name}" occurrence with the value's text, taken literally. */
export function fillPlaceholders(text: string, values: Readonly<Record<string, string | number>>): string {
  return text.replace(/\{(\w+)\}/g, (whole, name: string) =>
    Object.hasOwn(values, name) ? String(values[name]) : whole,
  );
}
