// The session log across sign-outs. One the user asks for clears it: a shared site computer
// must not keep one user's log for the next. Any other (a refused token refresh, a session
// ended elsewhere) keeps it and records the cause, so the log that explains the sign-out can
// still be saved.
import { clearDiagnostics, diagWarn } from "./log";

let requested = 0;

/** Runs the user's own sign-out; the sign-out events it causes clear the log. */
export async function duringRequestedSignOut<T>(signOut: () => Promise<T>): Promise<T> {
  requested++;
  try {
    return await signOut();
  } finally {
    requested--;
  }
}

/** For each SIGNED_OUT event of the backend client. */
export function diagnosticsOnSignedOut(): void {
  if (requested > 0) {
    clearDiagnostics();
    return;
  }
  diagWarn("auth", "요청하지 않은 로그아웃: 세션을 갱신하지 못했거나 다른 곳에서 세션이 끝났습니다", {
    cause: "session ended without a sign-out request (refresh refused or session revoked)",
  });
}
