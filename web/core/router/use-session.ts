// The signed-in user as router state: the cached user until the backend answers, then
// every auth event, keeping the cached user while the session cannot be checked; recovery links switch the sign-in screen to a new password.
import { useEffect, useState } from "react";
import { supabaseConfigured } from "../backend/client";
import { authCurrentUser, onAuthChange, onPasswordRecovery } from "../identity/auth";
import { passwordRecoveryRequested } from "../identity/recovery";
import type { SessionUser } from "../identity/session-user";
import { cacheUser, cachedUser, clearCachedUser } from "../identity/shell-store";

function remember(user: SessionUser | null): void {
  if (user) cacheUser(user);
  else clearCachedUser();
}

export interface Session {
  user: SessionUser | null;
  setUser: (user: SessionUser | null) => void;
}

export function useSession(onRecovery: () => void): Session {
  const [user, setUser] = useState<SessionUser | null>(cachedUser);
  useEffect(() => {
    if (!supabaseConfigured) return;
    let live = true;
    void authCurrentUser().then((answer) => {
      if (!live || answer === undefined) return;
      remember(answer);
      setUser(answer);
    });
    const offChange = onAuthChange((next, event) => {
      // Offline, an expired session's refresh fails and the client reports no session: only
      // a sign-out (the user's own, or the server refusing the refresh) forgets the user.
      if (!next && event !== "SIGNED_OUT") return;
      remember(next);
      setUser(next);
    });
    if (passwordRecoveryRequested) onRecovery();
    const offRecovery = onPasswordRecovery(onRecovery);
    return () => {
      live = false;
      offChange();
      offRecovery();
    };
    // The recovery handler only sets state; the first one is enough.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return { user, setUser };
}
