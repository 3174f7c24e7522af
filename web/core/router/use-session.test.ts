import { act, renderHook } from "@testing-library/react";
import type { AuthChangeEvent } from "@supabase/supabase-js";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { SessionUser } from "../identity/session-user";
import { cacheUser, cachedUser } from "../identity/shell-store";
import { useSession } from "./use-session";

const auth = vi.hoisted(() => ({
  current: undefined as SessionUser | null | undefined,
  emit: (_user: SessionUser | null, _event: AuthChangeEvent) => undefined as void,
}));
vi.mock("../backend/client", () => ({ supabaseConfigured: true }));
vi.mock("../identity/auth", () => ({
  authCurrentUser: async () => auth.current,
  onAuthChange: (listener: typeof auth.emit) => {
    auth.emit = listener;
    return () => undefined;
  },
  onPasswordRecovery: () => () => undefined,
}));

const kim: SessionUser = { id: "u1", name: "Kim", email: "k@x.kr" };

beforeEach(() => {
  localStorage.clear();
  cacheUser(kim);
});

describe("useSession with a cached user", () => {
  it.each<[string, SessionUser | null | undefined, AuthChangeEvent | null, SessionUser | null]>([
    ["keeps it while the session cannot be checked", undefined, "INITIAL_SESSION", kim],
    ["forgets it when no session is stored", null, null, null],
    ["forgets it on a sign-out", undefined, "SIGNED_OUT", null],
  ])("%s", async (_case, current, event, expected) => {
    auth.current = current;
    const { result } = renderHook(() => useSession(() => undefined));
    await act(async () => {
      if (event) auth.emit(null, event);
      await Promise.resolve();
    });
    expect(result.current.user).toEqual(expected);
    expect(cachedUser()).toEqual(expected);
  });
});
