import { dropPrefsCache, PREFS_KEY } from "./preferences";
import { localStore, readObject } from "./local-store";

const LEGACY_SUFFIXES = [
  "prefs.v1",
  "toolchest.myTools.v1",
  "layers.v1",
  "shell.v1",
  "shellnav.v1",
  "pendingInvite",
  "pendingInviteSheet",
  "demo.v2",
] as const;

export const MIGRATED_KEY = "norvane.prefs.migrated.v1";
export const SHELL_NAV_KEY = "norvane.shellnav.v1";

/** Moves keys of the former prefix; an existing current value is never overwritten. */
export function migrateLegacyStorageKeys(): void {
  try {
    const store = localStore();
    if (!store) return;
    for (const suffix of LEGACY_SUFFIXES) {
      const old = store.getItem(`dravon.${suffix}`);
      if (old === null) continue;
      if (store.getItem(`norvane.${suffix}`) === null) store.setItem(`norvane.${suffix}`, old);
      store.removeItem(`dravon.${suffix}`);
    }
  } catch {
    // What was moved so far stays moved.
  }
}

export interface MovedPrefs {
  lang?: "ko" | "en";
  theme?: "light" | "dark";
}

/** Once per profile: language and theme of the navigation record join the preferences. */
export function migrateShellNavPrefs(): MovedPrefs {
  const moved: MovedPrefs = {};
  try {
    const store = localStore();
    if (!store || store.getItem(MIGRATED_KEY) !== null) return moved;
    const prefs = readObject(PREFS_KEY);
    const nav = readObject(SHELL_NAV_KEY);
    const prefsLang = prefs.lang === "ko" || prefs.lang === "en" ? prefs.lang : undefined;
    const prefsTheme = prefs.theme === "light" || prefs.theme === "dark" ? prefs.theme : undefined;
    if ((nav.lang === "ko" || nav.lang === "en") && (!prefsLang || (nav.lang !== prefsLang && nav.lang === "en"))) {
      moved.lang = nav.lang;
    }
    if (
      (nav.theme === "light" || nav.theme === "dark") &&
      (!prefsTheme || (nav.theme !== prefsTheme && nav.theme === "dark"))
    ) {
      moved.theme = nav.theme;
    }
    if (moved.lang || moved.theme) store.setItem(PREFS_KEY, JSON.stringify({ ...prefs, ...moved }));
    store.setItem(MIGRATED_KEY, "1");
    dropPrefsCache();
    return moved;
  } catch {
    // Without the marker the step runs again at the next start.
    return {};
  }
}
