// The mobile shell's language: the stored choice, else the device's; a choice is stored.
import { useCallback, useMemo, useState } from "react";
import { getPrefs, hasStoredPref, setPrefs } from "../../core/prefs/preferences";
import type { LangValue } from "../../text/lang";
import type { Lang } from "../../text/language";
import { initialMobileLang } from "./mobile-rules";

function browserLanguage(): string | null {
  return typeof navigator === "undefined" ? null : (navigator.language ?? null);
}

export function useMobileLang(): LangValue {
  const [lang, setLangState] = useState<Lang>(() =>
    initialMobileLang(hasStoredPref("lang") ? getPrefs().lang : null, browserLanguage()),
  );
  const setLang = useCallback((next: Lang) => {
    setLangState(next);
    setPrefs({ lang: next });
  }, []);
  return useMemo(() => ({ lang, setLang }), [lang, setLang]);
}
