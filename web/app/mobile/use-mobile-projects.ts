// The mobile project list: the device's copy offline, the backend's online (then kept on
// the device for this user). A load that finishes after a newer one began is dropped.
import { useCallback, useEffect, useRef, useState } from "react";
import { supabase } from "../../core/backend/client";
import type { SessionUser } from "../../core/identity/session-user";
import { getOfflinePinStore, type OfflinePinStore } from "../../markups/offline/pinStore";
import { loadProjects, type ProjectView } from "../../projects/service";
import { useLatestWins } from "../../procurement/latest";
import type { Lang } from "../../text/language";

export interface ProjectSources {
  openStore: () => Promise<OfflinePinStore | null>;
  load: (user: SessionUser) => Promise<ProjectView[]>;
}

const PAGE_SOURCES: ProjectSources = {
  openStore: getOfflinePinStore,
  load: (user) => loadProjects(supabase, { id: user.id, name: user.name, email: user.email }),
};

export async function readMobileProjects(user: SessionUser, online: boolean, sources: ProjectSources): Promise<ProjectView[]> {
  const store = await sources.openStore().catch(() => null);
  if (!online) return (await store?.getCachedProjects<ProjectView>(user.id)) ?? [];
  const projects = await sources.load(user);
  if (store) void store.cacheProjects(user.id, projects).catch(() => undefined);
  return projects;
}

export interface MobileProjects {
  projects: ProjectView[] | null;
  error: string | null;
  reload: () => void;
}

export function useMobileProjects(user: SessionUser, online: boolean, lang: Lang, fallbackError: string, sources = PAGE_SOURCES): MobileProjects {
  const [projects, setProjects] = useState<ProjectView[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const latest = useLatestWins();
  // What the load reads, held still across renders: only who, online and the language reload.
  const fixed = useRef({ user, sources, fallbackError });
  fixed.current = { user, sources, fallbackError };
  const { id, name, email } = user;
  const reload = useCallback(() => {
    setError(null);
    const { sources: from, fallbackError: fallback } = fixed.current;
    void latest
      .run(() => readMobileProjects({ id, name, email }, online, from).then((list) => ({ list }), (failure: unknown) => ({ failure })))
      .then((answer) => {
        if (answer.stale) return;
        if ("list" in answer.value) setProjects(answer.value.list);
        else {
          const failure = answer.value.failure;
          setError(failure instanceof Error && failure.message ? failure.message : fallback);
        }
      });
  }, [latest, id, name, email, online]);
  // The language is a reason to reload too: names and times come back in it.
  useEffect(reload, [reload, lang]);
  return { projects, error, reload };
}
