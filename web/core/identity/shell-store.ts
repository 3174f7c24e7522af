// One JSON object under "norvane.shell.v1". The signed-in user is cached here for an
// instant first paint; the router owns the other fields.
import { remembersSession } from "../backend/session-storage";
import type { SessionUser } from "./session-user";

export const SHELL_STORE_KEY = "norvane.shell.v1";

export type ShellStore = Record<string, unknown> & { auth?: SessionUser | null };

export function readShellStore(): ShellStore {
  try {
    const raw = localStorage.getItem(SHELL_STORE_KEY);
    if (!raw) return {};
    const parsed: unknown = JSON.parse(raw);
    return parsed !== null && typeof parsed === "object" && !Array.isArray(parsed) ? (parsed as ShellStore) : {};
  } catch {
    return {};
  }
}

export function writeShellStore(patch: Partial<ShellStore>): void {
  try {
    localStorage.setItem(SHELL_STORE_KEY, JSON.stringify({ ...readShellStore(), ...patch }));
  } catch {
    // A full or unavailable store only costs the instant first paint.
  }
}

function isSessionUser(value: unknown): value is SessionUser {
  if (value === null || typeof value !== "object") return false;
  const v = value as Record<string, unknown>;
  return typeof v.id === "string" && typeof v.name === "string" && typeof v.email === "string";
}

export function cachedUser(): SessionUser | null {
  const auth = readShellStore().auth;
  return isSessionUser(auth) ? auth : null;
}

// A user who chose not to stay signed in leaves no name or address behind for the next
// browser session, so nothing is cached for them.
export function cacheUser(user: SessionUser): void {
  writeShellStore({ auth: remembersSession() ? user : null });
}

export function clearCachedUser(): void {
  writeShellStore({ auth: null });
}
