// The auth calls with plain {user, error} results. Every function is safe without a
// backend; nothing here throws at the caller.
import { isAuthRetryableFetchError, type AuthChangeEvent, type Session, type SupabaseClient } from "@supabase/supabase-js";
import { sessionKeys } from "../backend/session-storage";
import { duringRequestedSignOut } from "../diag/sign-out";
import { toSessionUser, type SessionUser } from "./session-user";

export const AUTH_NOT_CONFIGURED = "Supabase 미설정";
export const POLICY_VERSION = "2026-06-08";
export const OAUTH_NOT_READY = "아직 준비 중입니다 — 소셜 로그인 제공자 설정이 완료되면 사용할 수 있어요.";

export type OAuthProvider = "google" | "kakao";
export type UserMetadata = Record<string, unknown>;

export interface Consent {
  terms: boolean;
  privacy: boolean;
  marketing: boolean;
  /** ISO time of the submission. */
  at: string;
  policyVersion: string;
}

export interface AuthResult {
  user: SessionUser | null;
  error: string | null;
}

export interface SignUpResult extends AuthResult {
  /** The account exists but signs in only after the e-mail link is followed. */
  needsConfirmation: boolean;
}

export interface AuthServiceDeps {
  client: SupabaseClient | null;
  /** Origin that reset and OAuth links send the user back to. */
  redirectOrigin: () => string;
  /** Stores that may hold a session, cleared when every sign-out attempt fails. */
  sessionStores: () => Storage[];
}

function messageOf(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === "string" && error) return error;
  if (error && typeof error === "object" && typeof (error as { message?: unknown }).message === "string") {
    return (error as { message: string }).message;
  }
  return "Unknown error";
}

export function oauthErrorMessage(message: string): string {
  return /not enabled|unsupported provider|provider is not/i.test(message) ? OAUTH_NOT_READY : message;
}

export function signUpMetadata(name: string, consent?: Consent): UserMetadata {
  if (!consent) return { name };
  return {
    name,
    agreed_terms: consent.terms,
    agreed_privacy: consent.privacy,
    agreed_marketing: consent.marketing,
    consent_at: consent.at,
    policy_version: consent.policyVersion,
  };
}

export function createAuthService({ client, redirectOrigin, sessionStores }: AuthServiceDeps) {
  function sendWelcomeMail(session: Session): void {
    if (!client) return;
    void client.functions
      .invoke("send-welcome-email", { headers: { Authorization: `Bearer ${session.access_token}` } })
      .catch(() => undefined);
  }

  async function attempt<T>(fn: (c: SupabaseClient) => Promise<T>, none: T, onError: (message: string) => T): Promise<T> {
    if (!client) return none;
    try {
      return await fn(client);
    } catch (error) {
      return onError(messageOf(error));
    }
  }

  const notConfigured = { user: null, error: AUTH_NOT_CONFIGURED };
  const failed = (error: string): AuthResult => ({ user: null, error });

  async function signOutOnce(c: SupabaseClient, scope?: "local"): Promise<boolean> {
    try {
      const { error } = await (scope ? c.auth.signOut({ scope }) : c.auth.signOut());
      return !error;
    } catch {
      return false;
    }
  }

  return {
    authSignUp(email: string, password: string, name: string, consent?: Consent): Promise<SignUpResult> {
      return attempt<SignUpResult>(
        async (c) => {
          const { data, error } = await c.auth.signUp({
            email,
            password,
            options: { data: signUpMetadata(name, consent) },
          });
          if (error) return { user: null, error: messageOf(error), needsConfirmation: false };
          if (data.session) sendWelcomeMail(data.session);
          return { user: toSessionUser(data.user), error: null, needsConfirmation: !data.session && !!data.user };
        },
        { ...notConfigured, needsConfirmation: false },
        (error) => ({ user: null, error, needsConfirmation: false }),
      );
    },

    authSignIn(email: string, password: string): Promise<AuthResult> {
      return attempt<AuthResult>(
        async (c) => {
          const { data, error } = await c.auth.signInWithPassword({ email, password });
          return error ? failed(messageOf(error)) : { user: toSessionUser(data.user), error: null };
        },
        notConfigured,
        failed,
      );
    },

    authSignInOAuth(provider: OAuthProvider): Promise<{ error: string | null }> {
      return attempt(
        async (c) => {
          const { error } = await c.auth.signInWithOAuth({ provider, options: { redirectTo: redirectOrigin() } });
          return { error: error ? oauthErrorMessage(messageOf(error)) : null };
        },
        { error: AUTH_NOT_CONFIGURED },
        (error) => ({ error: oauthErrorMessage(error) }),
      );
    },

    authReset(email: string): Promise<{ error: string | null }> {
      return attempt(
        async (c) => {
          const { error } = await c.auth.resetPasswordForEmail(email, { redirectTo: redirectOrigin() });
          return { error: error ? messageOf(error) : null };
        },
        { error: AUTH_NOT_CONFIGURED },
        (error) => ({ error }),
      );
    },

    authUpdatePassword(password: string): Promise<{ error: string | null }> {
      return attempt(
        async (c) => {
          const { error } = await c.auth.updateUser({ password });
          return { error: error ? messageOf(error) : null };
        },
        { error: AUTH_NOT_CONFIGURED },
        (error) => ({ error }),
      );
    },

    authUpdateName(name: string): Promise<AuthResult> {
      return attempt<AuthResult>(
        async (c) => {
          const { data, error } = await c.auth.updateUser({ data: { name } });
          return error ? failed(messageOf(error)) : { user: toSessionUser(data.user), error: null };
        },
        notConfigured,
        failed,
      );
    },

    authUpdateMetadata(patch: UserMetadata): Promise<{ metadata: UserMetadata | null; error: string | null }> {
      return attempt<{ metadata: UserMetadata | null; error: string | null }>(
        async (c) => {
          const { data, error } = await c.auth.updateUser({ data: patch });
          if (error) return { metadata: {}, error: messageOf(error) };
          return { metadata: { ...(data.user?.user_metadata ?? {}) }, error: null };
        },
        { metadata: null, error: AUTH_NOT_CONFIGURED },
        (error) => ({ metadata: {}, error }),
      );
    },

    authUserMetadata(): Promise<UserMetadata> {
      return attempt<UserMetadata>(
        async (c) => {
          const { data } = await c.auth.getSession();
          return { ...(data.session?.user.user_metadata ?? {}) };
        },
        {},
        () => ({}),
      );
    },

    /**
     * The stored session's user, null when there is none; undefined when the session could
     * not be checked (its refresh did not reach the server), so a cached user stays.
     */
    authCurrentUser(): Promise<SessionUser | null | undefined> {
      return attempt<SessionUser | null | undefined>(
        async (c) => {
          const { data, error } = await c.auth.getSession();
          if (error && isAuthRetryableFetchError(error)) return undefined;
          return toSessionUser(data.session?.user);
        },
        null,
        () => undefined,
      );
    },

    /** Ends the session everywhere, else here, else by dropping the stored session. */
    async authSignOut(): Promise<void> {
      if (!client) return;
      await duringRequestedSignOut(async () => {
        if (await signOutOnce(client)) return;
        if (await signOutOnce(client, "local")) return;
        for (const store of sessionStores()) {
          try {
            for (const key of sessionKeys(store)) store.removeItem(key);
          } catch {
            // Storage that cannot be walked holds nothing we could remove.
          }
        }
      });
    },

    onAuthChange(listener: (user: SessionUser | null, event: AuthChangeEvent) => void): () => void {
      if (!client) return () => undefined;
      const { data } = client.auth.onAuthStateChange((event, session) => listener(toSessionUser(session?.user), event));
      return () => data.subscription.unsubscribe();
    },

    onPasswordRecovery(listener: () => void): () => void {
      if (!client) return () => undefined;
      const { data } = client.auth.onAuthStateChange((event) => {
        if (event === "PASSWORD_RECOVERY") listener();
      });
      return () => data.subscription.unsubscribe();
    },
  };
}

export type AuthService = ReturnType<typeof createAuthService>;
