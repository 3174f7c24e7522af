// The page's one backend client, created at module load when a publishable key is built
// in and the page is not in local-only mode. Data services reach it through
// `requireClient`, or answer empty when `supabase` is null.
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { settings } from "../config";
import { isLocalMode } from "../local-mode";
import { answerSessionWhileUnreachable, createBackendReachability } from "./reachability";
import { createSessionStorageAdapter, type SessionStorageAdapter } from "./session-storage";

// Read from the URL before the client below takes a recovery session out of it.
export { passwordRecoveryRequested } from "../identity/recovery";

export const supabaseUrl: string = settings.backendUrl;
export const supabaseAnonKey: string = settings.publishableKey;

export const supabaseConfigured: boolean = supabaseAnonKey !== "" && !isLocalMode();
export const notificationBellConfigured: boolean = supabaseConfigured;

/** Where sessions are kept; the sign-in screen's "keep me signed in" box sets it. */
export const sessionStorageAdapter: SessionStorageAdapter = createSessionStorageAdapter();

export function createBackendClient(
  url: string,
  key: string,
  storage: SessionStorageAdapter,
): SupabaseClient {
  const reachability = createBackendReachability();
  // The client's own default key, named here so the session can be read as stored.
  const storageKey = `sb-${new URL(url).hostname.split(".")[0]}-auth-token`;
  const client = createClient(url, key, {
    auth: {
      persistSession: true,
      autoRefreshToken: true,
      detectSessionInUrl: true,
      storage,
      storageKey,
    },
    global: { fetch: reachability.fetch },
  });
  answerSessionWhileUnreachable(client.auth, storage, storageKey, reachability);
  // Table reads would otherwise be retried on a timer after a network failure; here the
  // user retries.
  (client as unknown as { rest: { retry?: boolean } }).rest.retry = false;
  return client;
}

export const supabase: SupabaseClient | null = supabaseConfigured
  ? createBackendClient(supabaseUrl, supabaseAnonKey, sessionStorageAdapter)
  : null;

export const NOT_CONFIGURED = "Supabase not configured";

/** The given client (the page's own by default); without one the "not configured" error. */
export function requireClient(client: SupabaseClient | null = supabase): SupabaseClient {
  if (!client) throw new Error(NOT_CONFIGURED);
  return client;
}
