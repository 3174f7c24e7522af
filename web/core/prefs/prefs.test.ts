import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MIGRATED_KEY, SHELL_NAV_KEY, migrateLegacyStorageKeys, migrateShellNavPrefs } from "./migrations";
import { PREFS_KEY, dropPrefsCache, getPrefs, hasStoredPref, normalisePrefs, setPrefs, subscribePrefs } from "./preferences";
import { usePrefs } from "./use-prefs";

beforeEach(() => {
  localStorage.clear();
  dropPrefsCache();
});
afterEach(() => vi.restoreAllMocks());

const DEFAULTS = { theme: "light", contrast: "normal", lang: "ko", contentSnap: true };

describe("stored preferences", () => {
  it.each([
    ["missing", null, DEFAULTS],
    ["unparsable", "{", DEFAULTS],
    ["an array", "[1,2]", DEFAULTS],
    ["a number", "7", DEFAULTS],
    ["capitals and text flags", '{"theme":"DARK","contentSnap":"false"}', DEFAULTS],
    ["valid", '{"theme":"dark","contrast":"high","lang":"en","contentSnap":false}', {
      theme: "dark", contrast: "high", lang: "en", contentSnap: false,
    }],
  ])("%s reads as expected", (_name, raw, expected) => {
    if (raw !== null) localStorage.setItem(PREFS_KEY, raw);
    expect(getPrefs()).toEqual(expected);
  });

  it("tells an explicit choice from a default", () => {
    localStorage.setItem(PREFS_KEY, '{"lang":"en","theme":"DARK","contentSnap":false}');
    expect([hasStoredPref("lang"), hasStoredPref("theme"), hasStoredPref("contentSnap"), hasStoredPref("contrast")])
      .toEqual([true, false, true, false]);
  });

  it("keeps notifying and returning the merged record after storage fills up", async () => {
    // A module of its own: writing stays off for the rest of its life.
    vi.resetModules();
    const { setPrefs, subscribePrefs, getPrefs, dropPrefsCache } = await import("./preferences");
    setPrefs({ theme: "dark" });
    const listener = vi.fn();
    const unsubscribe = subscribePrefs(listener);
    const setItem = vi.spyOn(localStorage, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    expect(setPrefs({ lang: "en" })).toEqual({ ...DEFAULTS, theme: "dark", lang: "en" });
    expect(setPrefs({ contrast: "high" }).contrast).toBe("high");
    expect(listener).toHaveBeenCalledTimes(2);
    expect(setItem).toHaveBeenCalledTimes(1); // writing is off after the first failure
    unsubscribe();
    setItem.mockRestore();
    dropPrefsCache();
    expect(getPrefs()).toEqual({ ...DEFAULTS, theme: "dark" }); // what a reload would show
  });

  it("follows another tab's write through the storage event", () => {
    getPrefs();
    const listener = vi.fn();
    const unsubscribe = subscribePrefs(listener);
    localStorage.setItem(PREFS_KEY, '{"theme":"dark"}');
    window.dispatchEvent(new StorageEvent("storage", { key: PREFS_KEY }));
    window.dispatchEvent(new StorageEvent("storage", { key: "other" }));
    expect(listener).toHaveBeenCalledTimes(1);
    expect(listener).toHaveBeenCalledWith(normalisePrefs({ theme: "dark" }));
    unsubscribe();
    window.dispatchEvent(new StorageEvent("storage", { key: PREFS_KEY }));
    expect(listener).toHaveBeenCalledTimes(1);
  });
});

describe("usePrefs", () => {
  it("mirrors theme, contrast and language onto the root element; toggles read the current record", () => {
    const { result } = renderHook(() => usePrefs());
    const root = document.documentElement;
    expect([root.dataset.theme, root.dataset.contrast, root.lang]).toEqual(["light", "normal", "ko"]);
    act(() => result.current.toggleTheme());
    act(() => result.current.setLang("en"));
    act(() => result.current.toggleContrast());
    expect([root.dataset.theme, root.dataset.contrast, root.lang]).toEqual(["dark", "high", "en"]);
    act(() => void setPrefs({ theme: "light" }));
    act(() => result.current.toggleTheme());
    expect(result.current.theme).toBe("dark");
    expect(JSON.parse(localStorage.getItem(PREFS_KEY) ?? "{}").theme).toBe("dark");
  });
});

describe("migrateLegacyStorageKeys", () => {
  it("moves former keys, never overwrites current ones, and removes every former key", () => {
    localStorage.setItem("dravon.prefs.v1", '{"lang":"en"}');
    localStorage.setItem("norvane.prefs.v1", '{"lang":"ko"}');
    localStorage.setItem("dravon.layers.v1", "[1]");
    localStorage.setItem("dravon.unknown", "x");
    migrateLegacyStorageKeys();
    expect(localStorage.getItem("norvane.prefs.v1")).toBe('{"lang":"ko"}');
    expect(localStorage.getItem("norvane.layers.v1")).toBe("[1]");
    expect(localStorage.getItem("dravon.prefs.v1")).toBeNull();
    expect(localStorage.getItem("dravon.layers.v1")).toBeNull();
    expect(localStorage.getItem("dravon.unknown")).toBe("x");
  });
});

describe("migrateShellNavPrefs", () => {
  it.each([
    [{ lang: "ko" }, { lang: "en" }, { lang: "en" }],
    [{ lang: "en" }, { lang: "ko" }, {}],
    [{ theme: "light" }, { theme: "dark" }, { theme: "dark" }],
    [{ theme: "dark" }, { theme: "light" }, {}],
    [{}, { lang: "ko", theme: "light" }, { lang: "ko", theme: "light" }],
    [{}, { lang: "fr", theme: 3 }, {}],
  ])("prefs %j, navigation %j → moves %j", (prefs, nav, moved) => {
    localStorage.setItem(PREFS_KEY, JSON.stringify({ ...prefs, contentSnap: false }));
    localStorage.setItem(SHELL_NAV_KEY, JSON.stringify(nav));
    expect(migrateShellNavPrefs()).toEqual(moved);
    expect(JSON.parse(localStorage.getItem(PREFS_KEY) ?? "{}")).toEqual({ ...prefs, contentSnap: false, ...moved });
    expect(JSON.parse(localStorage.getItem(SHELL_NAV_KEY) ?? "{}")).toEqual(nav);
    expect(localStorage.getItem(MIGRATED_KEY)).toBe("1");
  });

  it("runs once, and again after a failed attempt", () => {
    localStorage.setItem(SHELL_NAV_KEY, '{"lang":"en"}');
    const setItem = vi.spyOn(localStorage, "setItem").mockImplementationOnce(() => {
      throw new Error("refused");
    });
    expect(migrateShellNavPrefs()).toEqual({});
    expect(localStorage.getItem(MIGRATED_KEY)).toBeNull();
    setItem.mockRestore();
    expect(migrateShellNavPrefs()).toEqual({ lang: "en" });
    expect(getPrefs().lang).toBe("en");
    localStorage.setItem(SHELL_NAV_KEY, '{"theme":"dark"}');
    expect(migrateShellNavPrefs()).toEqual({});
  });
});
