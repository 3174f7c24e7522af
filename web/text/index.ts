export { DICTIONARIES, EN_DICTIONARY, KO_DICTIONARY, dictionaryFor, type Dictionary } from "./dictionary";
export { FLAT_DICTIONARY, FLAT_DICT_CATALOG, FLAT_DICT_CORE, FLAT_DICT_TEMPLATES } from "./flat";
export { LangContext, useDictionary, useLang, type LangValue } from "./lang";
export { englishCount, englishPlural, formatCount, normaliseLang, type Lang } from "./language";
export { fillPlaceholders, translatorFor, type Translator } from "./translator";
