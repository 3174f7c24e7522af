import type { Lang } from "../language";
import * as catalog from "./catalog";
import * as core from "./core";
import * as templates from "./templates";

export type FlatTable = Readonly<Record<string, string>>;
export interface FlatFamily {
  readonly ko: FlatTable;
  readonly en: FlatTable;
}
export type FlatDictionary = { readonly [L in Lang]: FlatTable };

/** Families by name, in the order of the three parts. */
export function flatFamilies(): ReadonlyArray<readonly [string, FlatFamily]> {
  return [core, catalog, templates].flatMap((part) => Object.entries(part as Record<string, FlatFamily>));
}

function merge(part: Record<string, FlatFamily>): FlatDictionary {
  const families = Object.values(part);
  return {
    ko: Object.freeze(Object.assign({}, ...families.map((f) => f.ko)) as Record<string, string>),
    en: Object.freeze(Object.assign({}, ...families.map((f) => f.en)) as Record<string, string>),
  };
}

export const FLAT_DICT_CORE: FlatDictionary = merge(core as Record<string, FlatFamily>);
export const FLAT_DICT_CATALOG: FlatDictionary = merge(catalog as Record<string, FlatFamily>);
export const FLAT_DICT_TEMPLATES: FlatDictionary = merge(templates as Record<string, FlatFamily>);

export const FLAT_DICTIONARY: FlatDictionary = {
  ko: Object.freeze({ ...FLAT_DICT_CORE.ko, ...FLAT_DICT_CATALOG.ko, ...FLAT_DICT_TEMPLATES.ko }),
  en: Object.freeze({ ...FLAT_DICT_CORE.en, ...FLAT_DICT_CATALOG.en, ...FLAT_DICT_TEMPLATES.en }),
};
