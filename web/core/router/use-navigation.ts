// The router's navigation state, kept in step with the address bar, the browser history
// and the stored navigation record.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { supabaseConfigured } from "../backend/client";
import type { AuthMode } from "../identity/auth-form";
import { cachedUser } from "../identity/shell-store";
import { historyStep, initialRouteState, type DeepLink } from "./initial-route";
import { appPathFor, parseAppPath, type ProfileSection, type ProjectTab, type RouteKind } from "./paths";
import { readShellNav, writeShellNav } from "./shell-nav";

const ACCENT_GREEN: Readonly<Record<string, string>> = {
  "--a-500": "#0e9f6e",
  "--a-600": "#0a865d",
  "--a-700": "#086b4b",
  "--a-50": "#e9f9f1",
};

export interface Navigation {
  route: RouteKind;
  setRoute: (route: RouteKind) => void;
  curId: string | null;
  setCurId: (id: string | null) => void;
  tab: ProjectTab;
  setTab: (tab: ProjectTab) => void;
  profileSection: ProfileSection;
  setProfileSection: (section: ProfileSection) => void;
  authMode: AuthMode;
  setAuthMode: (mode: AuthMode) => void;
  pendingSheetId: string | null;
  setPendingSheetId: (id: string | null) => void;
  /** The deep link remembered for after sign-in; taking it forgets it. */
  takeDeepLink: () => DeepLink | null;
  /** The next path update replaces the current history entry. */
  replaceNextPath: () => void;
}

export interface NavigationInputs {
  /** The editor's sheet (editable, else viewed); part of the path on the editor route. */
  editorSheetId: string | null;
  /** A token page is shown: the path and the history are left alone. */
  tokenPage: boolean;
  hasUser: boolean;
  lang: string;
  theme: string;
}

export function useNavigation(inputs: NavigationInputs): Navigation {
  const [initial] = useState(() =>
    initialRouteState(parseAppPath(window.location.pathname), readShellNav(), cachedUser(), supabaseConfigured),
  );
  const [route, setRoute] = useState<RouteKind>(initial.route);
  const [curId, setCurId] = useState<string | null>(initial.curId);
  const [tab, setTab] = useState<ProjectTab>(initial.tab);
  const [profileSection, setProfileSection] = useState<ProfileSection>(initial.profileSection);
  const [authMode, setAuthMode] = useState<AuthMode>(initial.authMode);
  const [pendingSheetId, setPendingSheetId] = useState<string | null>(initial.pendingSheetId);
  const deepLink = useRef<DeepLink | null>(initial.deepLink);
  const replace = useRef(initial.replaceHistory);

  useLayoutEffect(() => {
    const root = document.documentElement;
    for (const [name, value] of Object.entries(ACCENT_GREEN)) root.style.setProperty(name, value);
  }, []);

  const { lang, theme } = inputs;
  useEffect(() => {
    document.documentElement.setAttribute("data-density", "comfortable");
    writeShellNav({ lang, theme, route, authMode, curId, tab });
  }, [lang, theme, route, authMode, curId, tab]);

  const { editorSheetId, tokenPage } = inputs;
  const paused = tokenPage || pendingSheetId !== null;
  useEffect(() => {
    if (paused || typeof window.history === "undefined") return;
    const path = appPathFor({ route, curId, tab, profileSection, sheetId: editorSheetId });
    const step = historyStep(path, window.location, replace.current);
    replace.current = false;
    if (step.kind === "replace") window.history.replaceState(null, "", step.url);
    else if (step.kind === "push") window.history.pushState(null, "", step.url);
  }, [route, curId, tab, profileSection, editorSheetId, paused]);

  const hasUserRef = useRef(inputs.hasUser);
  hasUserRef.current = inputs.hasUser;
  const tokenPageRef = useRef(tokenPage);
  tokenPageRef.current = tokenPage;
  useEffect(() => {
    const onPop = () => {
      if (tokenPageRef.current) return;
      replace.current = true;
      const parsed = parseAppPath(window.location.pathname);
      if (!parsed) {
        setCurId(null);
        setRoute(hasUserRef.current ? "dashboard" : "auth");
        return;
      }
      if (parsed.route === "editor" && parsed.sheetId) {
        setCurId(parsed.curId ?? null);
        setPendingSheetId(parsed.sheetId);
        setRoute("project");
        return;
      }
      if (parsed.curId) setCurId(parsed.curId);
      if (parsed.route === "project" && parsed.tab) setTab(parsed.tab);
      if (parsed.route === "profile") setProfileSection(parsed.profileSection ?? "account");
      setRoute(parsed.route);
    };
    window.addEventListener("popstate", onPop);
    return () => window.removeEventListener("popstate", onPop);
  }, []);

  const takeDeepLink = useCallback(() => {
    const link = deepLink.current;
    deepLink.current = null;
    return link;
  }, []);
  const replaceNextPath = useCallback(() => {
    replace.current = true;
  }, []);

  return {
    route, setRoute, curId, setCurId, tab, setTab, profileSection, setProfileSection,
    authMode, setAuthMode, pendingSheetId, setPendingSheetId, takeDeepLink, replaceNextPath,
  };
}
