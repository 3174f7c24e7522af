// The project's tags and which drawing carries which, loaded together so every change can
// reload both.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { supabase } from "../../core/backend/client";
import { apiErrorDetail } from "../../core/diag/api-error";
import { listProjectTags, listSheetTags, type ProjectTag, type SheetTag } from "../service/tags";

export interface ProjectTags {
  tags: ProjectTag[];
  /** Tag ids per sheet id. */
  tagsOf: (sheetId: string) => readonly string[];
  reload: () => Promise<void>;
  /** Why the last load failed, or empty; the lists keep what they showed. */
  loadError: string;
}

const NONE: readonly string[] = [];

export function useProjectTags(projectId: string): ProjectTags {
  const [tags, setTags] = useState<ProjectTag[]>([]);
  const [assignments, setAssignments] = useState<SheetTag[]>([]);
  const [loadError, setLoadError] = useState("");
  const load = useRef(0);

  const reload = useCallback(async () => {
    const mine = ++load.current;
    try {
      const [nextTags, nextAssignments] = await Promise.all([listProjectTags(supabase, projectId), listSheetTags(supabase, projectId)]);
      if (mine !== load.current) return;
      setTags(nextTags);
      setAssignments(nextAssignments);
      setLoadError("");
    } catch (failure) {
      if (mine === load.current) setLoadError(apiErrorDetail(failure));
    }
  }, [projectId]);

  useEffect(() => {
    void reload();
  }, [reload]);

  const bySheet = useMemo(() => {
    const map = new Map<string, string[]>();
    for (const row of assignments) map.set(row.sheet_id, [...(map.get(row.sheet_id) ?? []), row.tag_id]);
    return map;
  }, [assignments]);
  const tagsOf = useCallback((sheetId: string) => bySheet.get(sheetId) ?? NONE, [bySheet]);
  return { tags, tagsOf, reload, loadError };
}
