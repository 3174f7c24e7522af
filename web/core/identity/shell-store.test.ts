import { beforeEach, describe, expect, it } from "vitest";
import { REMEMBER_KEY } from "../backend/session-storage";
import { cachedUser, cacheUser, clearCachedUser, readShellStore, SHELL_STORE_KEY, writeShellStore } from "./shell-store";

const user = { id: "u1", name: "Kim", email: "k@x.kr" };

describe("shell store", () => {
  beforeEach(() => localStorage.clear());

  it("reads a missing or malformed store as empty and merges patches", () => {
    expect(readShellStore()).toEqual({});
    localStorage.setItem(SHELL_STORE_KEY, "{not json");
    expect(readShellStore()).toEqual({});
    writeShellStore({ fromShell: true });
    cacheUser(user);
    expect(readShellStore()).toEqual({ fromShell: true, auth: user });
    clearCachedUser();
    expect(readShellStore()).toEqual({ fromShell: true, auth: null });
  });

  it("ignores a cached user of the wrong shape", () => {
    localStorage.setItem(SHELL_STORE_KEY, JSON.stringify({ auth: { id: 1 } }));
    expect(cachedUser()).toBeNull();
  });

  it("caches nobody for a user who did not ask to stay signed in", () => {
    cacheUser(user);
    localStorage.setItem(REMEMBER_KEY, "0");
    cacheUser(user);
    expect(cachedUser()).toBeNull();
  });
});
