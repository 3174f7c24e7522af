import { useEffect, useLayoutEffect, useState } from "react";
import { getPrefs, setPrefs, subscribePrefs, type Preferences } from "./preferences";

export interface PrefsBinding extends Preferences {
  setTheme(theme: Preferences["theme"]): void;
  toggleTheme(): void;
  setContrast(contrast: Preferences["contrast"]): void;
  toggleContrast(): void;
  setLang(lang: Preferences["lang"]): void;
  setContentSnap(on: boolean): void;
  toggleContentSnap(): void;
}

/** The preferences as view state, mirrored onto the root element's attributes. */
export function usePrefs(): PrefsBinding {
  const [prefs, setState] = useState<Preferences>(getPrefs);

  useEffect(() => subscribePrefs(setState), []);

  // Before the first paint, so a dark page never flashes light.
  useLayoutEffect(() => {
    const root = document.documentElement;
    root.setAttribute("data-theme", prefs.theme);
    root.setAttribute("data-contrast", prefs.contrast);
    root.setAttribute("lang", prefs.lang);
  }, [prefs.theme, prefs.contrast, prefs.lang]);

  const apply = (patch: Partial<Preferences>) => setState(setPrefs(patch));
  return {
    ...prefs,
    setTheme: (theme) => apply({ theme }),
    toggleTheme: () => apply({ theme: getPrefs().theme === "dark" ? "light" : "dark" }),
    setContrast: (contrast) => apply({ contrast }),
    toggleContrast: () => apply({ contrast: getPrefs().contrast === "high" ? "normal" : "high" }),
    setLang: (lang) => apply({ lang }),
    setContentSnap: (contentSnap) => apply({ contentSnap }),
    toggleContentSnap: () => apply({ contentSnap: !getPrefs().contentSnap }),
  };
}
