// What the router loads for the signed-in user: projects, folders and pending invitations.
// A load that finishes after the user changed again is dropped.
import { useCallback, useEffect, useRef, useState } from "react";
import { supabase, supabaseConfigured } from "../core/backend/client";
import { getOfflinePinStore } from "../markups/offline/pinStore";
import { demoProjects } from "../core/identity/demo-workspace";
import type { SessionUser } from "../core/identity/session-user";
import type { Translator } from "../text/translator";
import {
  ensurePageSheetThumbnail, listMyPendingInvitations, listProjectFolders, loadProjects,
  type FolderEntry, type PendingInvitation, type ProjectView,
} from "../projects/service";

export interface ProjectList {
  projects: ProjectView[];
  setProjects: (update: (list: ProjectView[]) => ProjectView[]) => void;
  folders: FolderEntry[];
  setFolders: (update: (list: FolderEntry[]) => FolderEntry[]) => void;
  invitations: PendingInvitation[];
  setInvitations: (list: PendingInvitation[]) => void;
  loaded: boolean;
  fromCache: boolean;
  busy: boolean;
  setBusy: (busy: boolean) => void;
  error: string;
  setError: (error: string) => void;
  reload: () => Promise<void>;
  reloadFolders: () => Promise<void>;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : "";
}

/** The demonstration workspace's projects as the screens' view model. */
function demoList(): ProjectView[] {
  return demoProjects().map((p) => ({
    ...p,
    coverUrl: null,
    sheets: p.sheets.map((s) => ({
      ...s, storagePath: null, scanStatus: "clean", pageCount: 1, fileType: "pdf", sheetNo: null, isCurrent: true,
      createdAtIso: null, versionNo: 1, versionSetId: null, supersededBy: null, revision: null, calibration: {},
      thumbnailPath: null,
    })),
  }));
}

export function useProjectList(user: SessionUser | null, t: Translator): ProjectList {
  const [projects, setProjectsState] = useState<ProjectView[]>(() => (supabaseConfigured ? [] : demoList()));
  const [folders, setFoldersState] = useState<FolderEntry[]>([]);
  const [invitations, setInvitations] = useState<PendingInvitation[]>([]);
  const [loaded, setLoaded] = useState(!supabaseConfigured);
  const [fromCache, setFromCache] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  // Each load belongs to one user; a later user (or sign-out) makes earlier answers stale.
  const generation = useRef(0);
  const userRef = useRef(user);
  userRef.current = user;

  const setProjects = useCallback((update: (list: ProjectView[]) => ProjectView[]) => setProjectsState(update), []);
  const setFolders = useCallback((update: (list: FolderEntry[]) => FolderEntry[]) => setFoldersState(update), []);

  const reloadFolders = useCallback(async () => {
    const mine = generation.current;
    try {
      const list = await listProjectFolders(supabase);
      if (mine === generation.current) setFoldersState(list);
    } catch {
      // The folders stay as they were.
    }
  }, []);

  const reload = useCallback(async () => {
    const me = userRef.current;
    if (!supabaseConfigured || !me) return;
    const mine = generation.current;
    setBusy(true);
    setError("");
    try {
      const list = await loadProjects(supabase, me, { backfillThumbnail: (id, sheet) => ensurePageSheetThumbnail(supabase, id, sheet) });
      if (mine !== generation.current) return;
      setProjectsState(list);
      setFromCache(false);
      void getOfflinePinStore().then((store) => store?.cacheProjects(me.id, list)).catch(() => undefined);
    } catch (failure) {
      if (mine !== generation.current) return;
      // Offline, the list last loaded on this device for this user stands in.
      const cached = await getOfflinePinStore().then((store) => store?.getCachedProjects<ProjectView>(me.id)).catch(() => undefined);
      if (mine !== generation.current) return;
      // An empty list kept from an earlier load says nothing: the failure shows, with its retry.
      if (cached && cached.length > 0) {
        setProjectsState(cached);
        setFromCache(true);
      } else setError(messageOf(failure) || t("sh_err_projects_load"));
    } finally {
      if (mine === generation.current) {
        setBusy(false);
        setLoaded(true);
      }
    }
  }, [t]);

  const userId = user?.id ?? null;
  useEffect(() => {
    generation.current += 1;
    if (!supabaseConfigured) return;
    if (!userId) {
      setProjectsState([]);
      setFoldersState([]);
      setInvitations([]);
      setLoaded(false);
      setFromCache(false);
      return;
    }
    void reloadFolders();
    void reload();
  }, [userId, reload, reloadFolders]);

  // Invitations are read again whenever the list changes (an acceptance adds a project).
  useEffect(() => {
    if (!supabaseConfigured || !userId) return;
    const mine = generation.current;
    listMyPendingInvitations(supabase).then(
      (rows) => mine === generation.current && setInvitations(rows),
      () => mine === generation.current && setInvitations([]),
    );
  }, [userId, projects]);

  return {
    projects, setProjects, folders, setFolders, invitations, setInvitations, loaded, fromCache,
    busy, setBusy, error, setError, reload, reloadFolders,
  };
}
