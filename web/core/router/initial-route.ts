// Where the router starts: the path, else the stored navigation record, with the cached
// user deciding whether a deep link first goes through sign-in.
import type { AuthMode } from "../identity/auth-form";
import type { SessionUser } from "../identity/session-user";
import {
  defaultProjectTab, isProjectTab, isPublicRoute, ROUTE_KINDS,
  type AppRoute, type ProfileSection, type ProjectTab, type RouteKind,
} from "./paths";
import type { ShellNav } from "./shell-nav";

export interface DeepLink {
  curId: string | null;
  sheetId: string | null;
  tab: ProjectTab | undefined;
}

export interface InitialState {
  route: RouteKind;
  curId: string | null;
  tab: ProjectTab;
  profileSection: ProfileSection;
  pendingSheetId: string | null;
  authMode: AuthMode;
  /** Opened after sign-in when the path was a deep link without a user. */
  deepLink: DeepLink | null;
  /** The first path update replaces the history entry instead of adding one. */
  replaceHistory: boolean;
}

function isRouteKind(value: unknown): value is RouteKind {
  return typeof value === "string" && (ROUTE_KINDS as readonly string[]).includes(value);
}

const AUTH_MODES: readonly AuthMode[] = ["login", "signup", "reset", "update"];

export function initialRouteState(
  parsed: AppRoute | null,
  nav: ShellNav,
  user: SessionUser | null,
  backendConfigured: boolean,
): InitialState {
  const deep = parsed !== null && (parsed.route === "project" || (parsed.route === "editor" && !!parsed.sheetId));
  const stored = isRouteKind(nav.route) ? nav.route : null;
  let route: RouteKind;
  if (parsed) {
    if (deep && !user) route = "auth";
    else if (parsed.route === "editor" && parsed.sheetId) route = "project";
    else route = parsed.route;
  } else if (user) {
    if (stored === "editor") route = nav.curId ? "project" : "dashboard";
    else route = stored && stored !== "auth" ? stored : "dashboard";
  } else {
    route = stored && isPublicRoute(stored) ? stored : "auth";
  }
  const curId = parsed?.curId ?? (typeof nav.curId === "string" ? nav.curId : null);
  const tab: ProjectTab =
    parsed?.route === "project" && parsed.tab ? parsed.tab : isProjectTab(nav.tab) ? nav.tab : defaultProjectTab(backendConfigured);
  const storedMode = AUTH_MODES.find((m) => m === nav.authMode);
  return {
    route,
    curId,
    tab,
    profileSection: parsed?.route === "profile" ? (parsed.profileSection ?? "account") : "account",
    pendingSheetId: parsed?.route === "editor" ? (parsed.sheetId ?? null) : null,
    authMode: !storedMode || storedMode === "update" ? "login" : storedMode,
    deepLink: deep && !user ? { curId: parsed.curId ?? null, sheetId: parsed.sheetId ?? null, tab: parsed.tab } : null,
    replaceHistory: parsed !== null,
  };
}

/** What the history sync does for a newly computed path. */
export type HistoryStep = { kind: "none" } | { kind: "replace"; url: string } | { kind: "push"; url: string };

export function historyStep(next: string, location: { pathname: string; search: string; hash: string }, replace: boolean): HistoryStep {
  if (next === location.pathname) return { kind: "none" };
  return replace ? { kind: "replace", url: next + location.search + location.hash } : { kind: "push", url: next };
}

export type ProjectRouteStatus = "elsewhere" | "project" | "pending" | "failed" | "missing";

export function projectRouteStatus(state: {
  route: RouteKind;
  curId: string | null;
  projectIds: readonly string[];
  loaded: boolean;
  busy: boolean;
  error: string;
}): ProjectRouteStatus {
  if (state.route !== "project" || !state.curId) return "elsewhere";
  if (state.projectIds.includes(state.curId)) return "project";
  if (!state.loaded || state.busy) return "pending";
  if (state.error) return "failed";
  return "missing";
}
