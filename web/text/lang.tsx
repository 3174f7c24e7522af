import { createContext, useContext } from "react";
import { dictionaryFor, type Dictionary } from "./dictionary";
import type { Lang } from "./language";

export interface LangValue {
  readonly lang: Lang;
  readonly setLang: (lang: Lang) => void;
}

export const LangContext = createContext<LangValue>({ lang: "ko", setLang: () => {} });

export function useLang(): LangValue {
  return useContext(LangContext);
}

export function useDictionary(): Dictionary {
  return dictionaryFor(useContext(LangContext).lang);
}
