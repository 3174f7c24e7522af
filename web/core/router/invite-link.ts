// Invitation and share links read from the address once at mount.
import { settings } from "../config";
import { isUuid } from "./paths";

export const PENDING_INVITE_KEY = "norvane.pendingInvite";
export const PENDING_INVITE_SHEET_KEY = "norvane.pendingInviteSheet";

/** The link an invitee opens: always on the product's web origin, never the page's own; a sheet opens after joining. */
export function invitationLink(projectId: string, token: string, sheetId?: string | null): string {
  const sheet = sheetId ? `&sheet=${encodeURIComponent(sheetId)}` : "";
  return `${settings.webOrigin}/invite/${encodeURIComponent(projectId)}?token=${encodeURIComponent(token)}${sheet}`;
}

/** The invitation token of an address: the "token" parameter, else the segment after "/invite/". */
export function readInviteToken(url: URL): string | null {
  const query = url.searchParams.get("token");
  if (query) return query;
  const match = /^\/invite\/([^/]*)/.exec(url.pathname);
  const segment = match ? decodeURIComponent(match[1]!) : "";
  return segment !== "" && !isUuid(segment) ? segment : null;
}

/** The address without the invitation: no "token" or "sheet", and "/invite/…" cut to "/". */
export function addressWithoutInvite(url: URL): string {
  const next = new URL(url.href);
  next.searchParams.delete("token");
  next.searchParams.delete("sheet");
  next.pathname = next.pathname.replace(/^\/invite\/[^/]*/, "") || "/";
  return next.pathname + next.search + next.hash;
}

function setOrRemove(key: string, value: string | null): void {
  try {
    if (value) localStorage.setItem(key, value);
    else localStorage.removeItem(key);
  } catch {
    // The invitation is then only lost for a reload.
  }
}

function read(key: string): string | null {
  try {
    return localStorage.getItem(key) || null;
  } catch {
    return null;
  }
}

export const pendingInvite = {
  token: () => read(PENDING_INVITE_KEY),
  sheet: () => read(PENDING_INVITE_SHEET_KEY),
  store(token: string | null, sheet: string | null): void {
    setOrRemove(PENDING_INVITE_KEY, token);
    setOrRemove(PENDING_INVITE_SHEET_KEY, sheet);
  },
  forgetToken: () => setOrRemove(PENDING_INVITE_KEY, null),
};

export interface SharePin {
  page: number;
  x: number;
  y: number;
}

export function readSharePin(search: string): SharePin | null {
  const raw = new URLSearchParams(search).get("pin");
  if (raw === null) return null;
  const parts = raw.split(",");
  if (parts.length !== 3 || parts.some((p) => p.trim() === "")) return null;
  const [page, x, y] = parts.map(Number) as [number, number, number];
  if (![page, x, y].every(Number.isFinite) || !Number.isInteger(page) || page < 0) return null;
  return { page, x, y };
}

export type TokenPage =
  | { kind: "external"; token: string }
  | { kind: "share"; token: string; pin: SharePin | null }
  | { kind: "quote"; token: string };

export function readTokenPage(url: URL): TokenPage | null {
  const match = /^\/(external|share|quote)\/([^/]+)/.exec(url.pathname);
  if (!match) return null;
  const token = decodeURIComponent(match[2]!);
  if (match[1] === "share") return { kind: "share", token, pin: readSharePin(url.search) };
  return { kind: match[1] as "external" | "quote", token };
}
