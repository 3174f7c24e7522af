// While a project is open, its sheets' markup counts follow the server's.
import { useEffect } from "react";
import { subscribeSheetMarkupCounts } from "../markups/collab";
import type { ProjectView } from "../projects/service";

/** The list with one sheet's count replaced; the same list when nothing changes, so nothing re-renders. */
export function withSheetMarkupCount(list: ProjectView[], projectId: string, sheetId: string, count: number): ProjectView[] {
  const project = list.find((p) => p.id === projectId);
  const sheet = project?.sheets.find((s) => s.id === sheetId);
  if (!project || !sheet || sheet.markups === count) return list;
  const sheets = project.sheets.map((s) => (s === sheet ? { ...s, markups: count } : s));
  return list.map((p) => (p === project ? { ...p, sheets } : p));
}

export function useSheetMarkupCounts(projectId: string | null, userId: string | null, setProjects: (update: (list: ProjectView[]) => ProjectView[]) => void): void {
  useEffect(() => {
    if (!projectId || !userId) return;
    return subscribeSheetMarkupCounts(projectId, (sheetId, count) => setProjects((list) => withSheetMarkupCount(list, projectId, sheetId, count)));
  }, [projectId, userId, setProjects]);
}
