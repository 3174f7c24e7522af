// The mobile shell: sign-in on a phone, then the home with its tabs.
import { useEffect, useState } from "react";
import { supabaseConfigured } from "../../core/backend/client";
import { useBackendOnline } from "../../core/backend/health";
import { authCurrentUser, onAuthChange } from "../../core/identity/auth";
import type { SessionUser } from "../../core/identity/session-user";
import { cacheUser, cachedUser, clearCachedUser } from "../../core/identity/shell-store";
import { Spinner } from "../../core/ui/shell/Spinner";
import { OfflinePinsProvider } from "../../markups/offline/OfflinePinsProvider";
import { LangContext, useDictionary } from "../../text/lang";
import { MobileHome } from "./MobileHome";
import { MobileSignIn } from "./MobileSignIn";
import { PIN_SOURCES } from "../pin-sources";
import { useMobileLang } from "./use-mobile-lang";
import "./mobile.css";

type AuthState = { kind: "checking" } | { kind: "anon" } | { kind: "authed"; user: SessionUser };

function stateOf(user: SessionUser | null): AuthState {
  return user ? { kind: "authed", user } : { kind: "anon" };
}

function NoBackend() {
  const d = useDictionary();
  return (
    <div className="mb-center">
      <div className="mb-card mb-card--narrow" role="alert">
        <h1 className="mb-brand">{d.app.name}</h1>
        <p>{d.mobile.login.noBackend}</p>
      </div>
    </div>
  );
}

function useMobileAuth(): AuthState {
  const [state, setState] = useState<AuthState>({ kind: "checking" });
  useEffect(() => {
    let live = true;
    void authCurrentUser().then((answer) => {
      if (!live) return;
      // Unreachable backend: the user this device last saw, so pinned drawings still open.
      const user = answer === undefined ? cachedUser() : answer;
      if (user) cacheUser(user);
      setState(stateOf(user));
    });
    const off = onAuthChange((user, event) => {
      // Offline a refresh fails without a sign-out; only a sign-out forgets the user.
      if (!user && event !== "SIGNED_OUT") return;
      if (user) cacheUser(user);
      else clearCachedUser();
      setState(stateOf(user));
    });
    return () => {
      live = false;
      off();
    };
  }, []);
  return state;
}

function SignedIn({ user }: { user: SessionUser }) {
  const { online } = useBackendOnline();
  return (
    <OfflinePinsProvider online={online} sources={PIN_SOURCES}>
      <MobileHome user={user} online={online} />
    </OfflinePinsProvider>
  );
}

function MobileAuthGate() {
  const auth = useMobileAuth();
  if (auth.kind === "checking")
    return (
      <div className="mb-center" aria-busy="true">
        <Spinner size={28} />
      </div>
    );
  if (auth.kind === "anon") return <MobileSignIn />;
  return <SignedIn user={auth.user} />;
}

export default function MobileApp() {
  const lang = useMobileLang();
  return (
    <LangContext.Provider value={lang}>
      <div className="mb-app" lang={lang.lang}>{supabaseConfigured ? <MobileAuthGate /> : <NoBackend />}</div>
    </LangContext.Provider>
  );
}
