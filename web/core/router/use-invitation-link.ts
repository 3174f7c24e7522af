// An invitation link is kept until a user is signed in, then accepted once; a refusal
// (an expired link, or a link meant for another account) forgets it.
import { useEffect, useRef } from "react";
import type { SessionUser } from "../identity/session-user";
import { addressWithoutInvite, pendingInvite, readInviteToken } from "./invite-link";

export function captureInviteLink(): void {
  const url = new URL(window.location.href);
  const token = readInviteToken(url);
  if (!token) return;
  pendingInvite.store(token, url.searchParams.get("sheet"));
  window.history.replaceState(window.history.state, "", addressWithoutInvite(url));
}

export interface InviteAcceptance {
  accept: (token: string) => Promise<string>;
  onAccepted: (projectId: string | null, sheetId: string | null) => Promise<void>;
  onRefused: (error: unknown) => void;
  setBusy: (busy: boolean) => void;
}

export function useInvitationLink(user: SessionUser | null, a: InviteAcceptance): void {
  const latest = useRef(a);
  latest.current = a;
  const running = useRef(false);
  const userId = user?.id ?? null;
  useEffect(() => {
    const token = pendingInvite.token();
    if (!userId || !token || running.current) return;
    running.current = true;
    const { accept, onAccepted, onRefused, setBusy } = latest.current;
    setBusy(true);
    accept(token)
      .then(async (projectId) => {
        const sheet = pendingInvite.sheet();
        pendingInvite.store(null, null);
        await onAccepted(projectId || null, sheet);
      })
      .catch((error: unknown) => {
        pendingInvite.forgetToken();
        onRefused(error);
      })
      .finally(() => {
        running.current = false;
        setBusy(false);
      });
  }, [userId]);
}
