// The issue and RFI lists over all the user's projects: loaded the first time their tab
// is shown, online only; a failed load keeps what was shown and says so.
import { useCallback, useEffect, useRef, useState } from "react";
import { supabase } from "../../core/backend/client";
import { useToast } from "../../core/feedback/toast";
import type { ProjectView } from "../../projects/service";
import { useLatestWins } from "../../procurement/latest";
import { listIssuesForProjects } from "../../workflows/issues/service";
import type { Issue } from "../../workflows/issues/types";
import { listRfisForProjects } from "../../workflows/rfis/service";
import type { Rfi } from "../../workflows/rfis/types";

export interface RecordList<T> {
  rows: T[] | null;
  busy: boolean;
  reload: () => void;
  /** Puts a changed row in place of the old one. */
  replace: (row: T) => void;
}

function useRecordList<T extends { id: string }>(
  load: (projectIds: string[]) => Promise<T[]>,
  projects: ProjectView[] | null,
  online: boolean,
  shown: boolean,
  errorText: string,
): RecordList<T> {
  const toast = useToast();
  const [rows, setRows] = useState<T[] | null>(null);
  const [busy, setBusy] = useState(false);
  const latest = useLatestWins();
  const projectIds = useRef<string[]>([]);
  projectIds.current = projects?.map((p) => p.id) ?? [];

  const reload = useCallback(() => {
    if (!online) return;
    setBusy(true);
    void latest
      .run(() => load(projectIds.current).then((list) => ({ list }), () => ({ list: null })))
      .then((answer) => {
        if (answer.stale) return;
        setBusy(false);
        if (answer.value.list) setRows(answer.value.list);
        else toast.error(errorText);
      });
  }, [latest, load, online, toast, errorText]);

  const tried = useRef(false);
  const due = shown && online && projects !== null;
  useEffect(() => {
    if (!due || tried.current) return;
    tried.current = true;
    reload();
  }, [due, reload]);

  const replace = useCallback((row: T) => setRows((list) => list?.map((r) => (r.id === row.id ? row : r)) ?? list), []);
  return { rows, busy, reload, replace };
}

const loadIssues = (ids: string[]) => listIssuesForProjects(supabase, ids);
const loadRfis = (ids: string[]) => listRfisForProjects(supabase, ids);

export function useMobileIssues(projects: ProjectView[] | null, online: boolean, shown: boolean, errorText: string): RecordList<Issue> {
  return useRecordList<Issue>(loadIssues, projects, online, shown, errorText);
}

export function useMobileRfis(projects: ProjectView[] | null, online: boolean, shown: boolean, errorText: string): RecordList<Rfi> {
  return useRecordList<Rfi>(loadRfis, projects, online, shown, errorText);
}
