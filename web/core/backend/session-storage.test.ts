import { beforeEach, describe, expect, it } from "vitest";
import { createSessionStorageAdapter, REMEMBER_KEY } from "./session-storage";

const KEY = "sb-127-auth-token";

describe("session storage adapter", () => {
  beforeEach(() => {
    localStorage.clear();
    sessionStorage.clear();
  });

  it("keeps the session in local storage while the user is remembered", () => {
    const adapter = createSessionStorageAdapter();
    adapter.setItem(KEY, "s1");
    expect(localStorage.getItem(KEY)).toBe("s1");
    expect(sessionStorage.getItem(KEY)).toBeNull();
  });

  it("moves an unremembered session to session storage, and the choice survives a reload", () => {
    const adapter = createSessionStorageAdapter();
    adapter.setItem(KEY, "s1");
    adapter.setRemember(false);
    expect(localStorage.getItem(KEY)).toBeNull();
    expect(sessionStorage.getItem(KEY)).toBe("s1");
    adapter.setItem(KEY, "s2");
    expect(localStorage.getItem(KEY)).toBeNull();

    const reloaded = createSessionStorageAdapter();
    expect(reloaded.remembers()).toBe(false);
    expect(reloaded.getItem(KEY)).toBe("s2");

    // A new browser session starts with empty session storage: signed out.
    sessionStorage.clear();
    expect(createSessionStorageAdapter().getItem(KEY)).toBeNull();
  });

  it("moves the session back when the user asks to be remembered again", () => {
    localStorage.setItem(REMEMBER_KEY, "0");
    const adapter = createSessionStorageAdapter();
    adapter.setItem(KEY, "s1");
    adapter.setRemember(true);
    expect(localStorage.getItem(KEY)).toBe("s1");
    expect(sessionStorage.getItem(KEY)).toBeNull();
  });

  it("removes a session from both stores", () => {
    localStorage.setItem(KEY, "old");
    sessionStorage.setItem(KEY, "old");
    createSessionStorageAdapter().removeItem(KEY);
    expect(localStorage.getItem(KEY)).toBeNull();
    expect(sessionStorage.getItem(KEY)).toBeNull();
  });
});
