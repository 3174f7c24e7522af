import { FLAT_DICTIONARY } from "./flat";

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

/** Replaces every "{name}" occurrence with the value's text, taken literally. */
export function fillPlaceholders(text: string, values: Readonly<Record<string, string | number>>): string {
  return text.replace(/\{(\w+)\}/g, (whole, name: string) =>
    Object.hasOwn(values, name) ? String(values[name]) : whole,
  );
}
