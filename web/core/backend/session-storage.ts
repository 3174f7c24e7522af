// Where the backend client keeps its session. "Keep me signed in" picks local storage
// (survives the browser); without it the session lives in session storage and ends with
// the browser session. The choice itself is remembered in local storage so a reload in
// the same tab finds the session where it was written.

export const REMEMBER_KEY = "norvane.auth.remember";

export interface SessionStorageAdapter {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
  /** Chooses the store for sessions written from now on and moves the current one there. */
  setRemember(remember: boolean): void;
  remembers(): boolean;
}

interface Stores {
  local: Storage | null;
  session: Storage | null;
}

function safe<T>(fn: () => T, fallback: T): T {
  try {
    return fn();
  } catch {
    return fallback;
  }
}

function browserStores(): Stores {
  const local = safe(() => (typeof localStorage === "undefined" ? null : localStorage), null);
  const session = safe(() => (typeof sessionStorage === "undefined" ? null : sessionStorage), null);
  return { local, session };
}

/** Whether the user asked to stay signed in beyond this browser session (the default). */
export function remembersSession(local: Storage | null = browserStores().local): boolean {
  return safe(() => local?.getItem(REMEMBER_KEY) !== "0", true);
}

export function createSessionStorageAdapter(stores: Stores = browserStores()): SessionStorageAdapter {
  const { local, session } = stores;
  let remember = remembersSession(local);

  const chosen = () => (remember ? local : session) ?? local ?? session;
  const other = () => {
    const target = chosen();
    return target === local ? session : local;
  };

  return {
    getItem(key) {
      return safe(() => chosen()?.getItem(key) ?? null, null);
    },
    setItem(key, value) {
      safe(() => {
        chosen()?.setItem(key, value);
        other()?.removeItem(key);
      }, undefined);
    },
    removeItem(key) {
      safe(() => local?.removeItem(key), undefined);
      safe(() => session?.removeItem(key), undefined);
    },
    setRemember(next) {
      if (next === remember) return;
      const from = chosen();
      remember = next;
      safe(() => local?.setItem(REMEMBER_KEY, next ? "1" : "0"), undefined);
      const to = chosen();
      if (!from || !to || from === to) return;
      safe(() => {
        for (const key of sessionKeys(from)) {
          const value = from.getItem(key);
          if (value !== null) to.setItem(key, value);
          from.removeItem(key);
        }
      }, undefined);
    },
    remembers() {
      return remember;
    },
  };
}

/** True for the keys under which the backend client stores a session. */
export function isSessionKey(key: string): boolean {
  return key.startsWith("sb-") && key.includes("-auth-token");
}

export function sessionKeys(store: Storage): string[] {
  const keys: string[] = [];
  for (let i = store.length - 1; i >= 0; i--) {
    const key = store.key(i);
    if (key !== null && isSessionKey(key)) keys.push(key);
  }
  return keys;
}
