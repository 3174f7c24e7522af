import { FLAT_DICTIONARY } from "./flat";

/** A flat-dictionary lookup of one language. */
export type Translator = (key: string) => string;

function own(table: Readonly<Record<string, string>>, key: string): string | undefined {
  return Object.hasOwn(table, key) ? table[key] : undefined;
}

/** Lookup in the language's table, then in Korean, then the key itself; "" stays "". */
export function translatorFor(lang: unknown): Translator {
  const table = lang === "en" ? FLAT_DICTIONARY.en : FLAT_DICTIONARY.ko;
  return (key) => own(table, key) ?? own(FLAT_DICTIONARY.ko, key) ?? key;
}

/** Replaces every "{name}" occurrence with the value's text, taken literally. */
export function fillPlaceholders(text: string, values: Readonly<Record<string, string | number>>): string {
  return text.replace(/\{(\w+)\}/g, (whole, name: string) =>
    Object.hasOwn(values, name) ? String(values[name]) : whole,
  );
}
