import { localStore, readObject } from "./local-store";

export interface Preferences {
  theme: "light" | "dark";
  contrast: "normal" | "high";
  lang: "ko" | "en";
  contentSnap: boolean;
}
export type PrefKey = keyof Preferences;

export const PREFS_KEY = "norvane.prefs.v1";

export function normalisePrefs(raw: Record<string, unknown>): Preferences {
  return {
    theme: raw.theme === "dark" ? "dark" : "light",
    contrast: raw.contrast === "high" ? "high" : "normal",
    lang: raw.lang === "en" ? "en" : "ko",
    contentSnap: raw.contentSnap !== false,
  };
}

const VALID: { [K in PrefKey]: (value: unknown) => boolean } = {
  theme: (v) => v === "light" || v === "dark",
  contrast: (v) => v === "normal" || v === "high",
  lang: (v) => v === "ko" || v === "en",
  contentSnap: (v) => typeof v === "boolean",
};

let cached: Preferences | undefined;
let writesEnabled = true;
const listeners = new Set<(prefs: Preferences) => void>();

export function dropPrefsCache(): void {
  cached = undefined;
}

export function getPrefs(): Preferences {
  cached ??= normalisePrefs(readObject(PREFS_KEY));
  return cached;
}

export function setPrefs(patch: Partial<Preferences>): Preferences {
  const next = normalisePrefs({ ...getPrefs(), ...patch });
  cached = next;
  if (writesEnabled) {
    try {
      localStore()?.setItem(PREFS_KEY, JSON.stringify(next));
    } catch {
      // A full or refused store keeps the preference for this page only.
      writesEnabled = false;
    }
  }
  for (const listener of [...listeners]) listener(next);
  return next;
}

/** Also follows writes by other tabs of the origin. */
export function subscribePrefs(listener: (prefs: Preferences) => void): () => void {
  const entry = (prefs: Preferences) => listener(prefs);
  listeners.add(entry);
  const onStorage = (event: StorageEvent) => {
    if (event.key !== PREFS_KEY) return;
    dropPrefsCache();
    listener(getPrefs());
  };
  if (typeof window !== "undefined") window.addEventListener("storage", onStorage);
  return () => {
    listeners.delete(entry);
    if (typeof window !== "undefined") window.removeEventListener("storage", onStorage);
  };
}

/** Whether the stored record itself holds a valid value: an explicit choice, not a default. */
export function hasStoredPref(key: PrefKey): boolean {
  if (!localStore()) return false;
  return VALID[key](readObject(PREFS_KEY)[key]);
}

/** The stored language read directly, for start-up before any view exists. */
export function storedLang(): "ko" | "en" {
  return readObject(PREFS_KEY).lang === "en" ? "en" : "ko";
}
