import type { Namespace } from "./nested/define";
import * as registry from "./nested/registry";
import type { Lang } from "./language";

type Registry = typeof registry;
type TreeOf<N> = N extends Namespace<infer T> ? Namespace<T>["ko"] : never;

/** The nested dictionary of one language: namespace → its tree. */
export type Dictionary = { readonly [K in keyof Registry]: TreeOf<Registry[K]> };

function build(lang: Lang): Dictionary {
  const tables: Record<string, unknown> = {};
  for (const [name, namespace] of Object.entries(registry)) tables[name] = namespace[lang];
  return Object.freeze(tables) as Dictionary;
}

export const KO_DICTIONARY: Dictionary = build("ko");
export const EN_DICTIONARY: Dictionary = build("en");
export const DICTIONARIES: { readonly ko: Dictionary; readonly en: Dictionary } = {
  ko: KO_DICTIONARY,
  en: EN_DICTIONARY,
};

export function dictionaryFor(lang: unknown): Dictionary {
  return lang === "en" ? EN_DICTIONARY : KO_DICTIONARY;
}
