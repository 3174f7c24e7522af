import type { Lang } from "./language";
import type { Namespace } from "./nested/define";

/**
 * The nested dictionary's namespaces by name. The text layer knows none of them: each folder
 * that owns namespaces registers them when it loads and adds their names here by augmentation.
 */
// eslint-disable-next-line @typescript-eslint/no-empty-object-type
export interface Namespaces {}

type TreeOf<N> = N extends Namespace<infer T> ? Namespace<T>["ko"] : never;

/** The nested dictionary of one language: namespace → its tree. */
export type Dictionary = { readonly [K in keyof Namespaces]: TreeOf<Namespaces[K]> };

const trees: { readonly [L in Lang]: Record<string, unknown> } = { ko: {}, en: {} };

/** Adds namespaces to both languages' trees; a name already taken by another tree is a fault. */
export function registerNamespaces(namespaces: Readonly<Record<string, Namespace<object>>>): void {
  for (const [name, namespace] of Object.entries(namespaces)) {
    const known = trees.ko[name];
    if (known !== undefined && known !== namespace.ko) throw new Error(`namespace "${name}" is registered twice`);
    trees.ko[name] = namespace.ko;
    trees.en[name] = namespace.en;
  }
}

export const KO_DICTIONARY = trees.ko as Dictionary;
export const EN_DICTIONARY = trees.en as Dictionary;
export const DICTIONARIES: { readonly ko: Dictionary; readonly en: Dictionary } = {
  ko: KO_DICTIONARY,
  en: EN_DICTIONARY,
};

export function dictionaryFor(lang: unknown): Dictionary {
  return lang === "en" ? EN_DICTIONARY : KO_DICTIONARY;
}
