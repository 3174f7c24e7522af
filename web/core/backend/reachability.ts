// Whether the backend can be reached, as the client's own requests find it. Offline, or once a
// request could not connect, a stored session whose access token has expired is used as it
// stands instead of waiting for its refresh: the refresh retries for about half a minute, and
// every read would wait for it before falling back to what the device keeps.
import type { SupabaseClient } from "@supabase/supabase-js";

type Fetch = typeof fetch;

export interface BackendReachability {
  /** The client's fetch: a request that cannot connect marks the backend unreachable, any answer reachable. */
  fetch: Fetch;
  /** Calls `listener` now when the backend is known unreachable, else at the next sign of it; returns the cancel. */
  whenUnreachable(listener: () => void): () => void;
}

const isAbort = (error: unknown): boolean => error instanceof DOMException && error.name === "AbortError";

export function createBackendReachability(
  fetchFn: Fetch = (...args) => fetch(...args),
  isOnline: () => boolean = () => typeof navigator === "undefined" || navigator.onLine !== false,
  events: EventTarget | undefined = typeof window === "undefined" ? undefined : window,
): BackendReachability {
  let failedToConnect = false;
  const listeners = new Set<() => void>();
  const unreachable = () => failedToConnect || !isOnline();
  const notify = () => {
    for (const listener of [...listeners]) listener();
  };
  events?.addEventListener("offline", notify);
  return {
    fetch: async (input, init) => {
      try {
        const response = await fetchFn(input, init);
        failedToConnect = false;
        return response;
      } catch (error) {
        if (!isAbort(error)) {
          failedToConnect = true;
          notify();
        }
        throw error;
      }
    },
    whenUnreachable(listener) {
      if (unreachable()) {
        listener();
        return () => undefined;
      }
      const once = () => {
        listeners.delete(once);
        listener();
      };
      listeners.add(once);
      return () => listeners.delete(once);
    },
  };
}

type GetSession = SupabaseClient["auth"]["getSession"];
type SessionAnswer = Awaited<ReturnType<GetSession>>;

/** The session as stored, without refreshing it. */
function storedSession(storage: Pick<Storage, "getItem">, storageKey: string): SessionAnswer {
  try {
    const session = JSON.parse(storage.getItem(storageKey) ?? "null") as SessionAnswer["data"]["session"];
    if (session && typeof session === "object" && typeof session.access_token === "string") return { data: { session }, error: null };
  } catch {
    // A stored value that cannot be read is no session.
  }
  return { data: { session: null }, error: null };
}

/** Makes `auth.getSession` answer with the stored session at once while the backend cannot be reached. */
export function answerSessionWhileUnreachable(
  auth: { getSession: GetSession },
  storage: Pick<Storage, "getItem">,
  storageKey: string,
  reachability: BackendReachability,
): void {
  const getSession = auth.getSession.bind(auth);
  auth.getSession = () =>
    new Promise<SessionAnswer>((resolve, reject) => {
      let settled = false;
      let cancel: () => void = () => undefined;
      const settle = (finish: () => void) => {
        if (settled) return;
        settled = true;
        cancel();
        finish();
      };
      // The refresh goes on behind this answer; its result reaches the page as an auth event.
      getSession().then(
        (answer) => settle(() => resolve(answer)),
        (error: unknown) => settle(() => reject(error)),
      );
      cancel = reachability.whenUnreachable(() => settle(() => resolve(storedSession(storage, storageKey))));
      if (settled) cancel();
    });
}
