// Which current drawing a record sits on: a pin placed on a superseded version opens the
// chain's live sheet.
import type { SupabaseClient } from "@supabase/supabase-js";
import { useEffect, useMemo, useState } from "react";
import { supabase } from "../../core/backend/client";
import { readAllPages } from "../../core/backend/pages";
import type { ProjectView, SheetView } from "../../projects/service";

export interface SheetVersion {
  readonly id: string;
  readonly sheet_no: string | null;
}

/** The project's current sheets by every version id of their chains (from `sheet_no`). */
export interface SheetIndex {
  readonly bySheetId: ReadonlyMap<string, SheetView>;
}

export function buildSheetIndex(current: readonly SheetView[], versions: readonly SheetVersion[] = []): SheetIndex {
  const byNumber = new Map<string, SheetView>();
  const bySheetId = new Map<string, SheetView>();
  for (const sheet of current) {
    bySheetId.set(sheet.id, sheet);
    if (sheet.sheetNo) byNumber.set(sheet.sheetNo, sheet);
  }
  for (const version of versions) {
    const head = version.sheet_no ? byNumber.get(version.sheet_no) : undefined;
    if (head && !bySheetId.has(version.id)) bySheetId.set(version.id, head);
  }
  return { bySheetId };
}

export function sheetOfRecord(
  record: { readonly sheet_id: string | null; readonly chain_id: string | null },
  index: SheetIndex,
): SheetView | null {
  return (record.sheet_id && index.bySheetId.get(record.sheet_id)) || (record.chain_id && index.bySheetId.get(record.chain_id)) || null;
}

/** Every sheet row of the project, superseded versions included. */
export function listSheetVersions(client: SupabaseClient | null, projectId: string): Promise<SheetVersion[]> {
  if (!client) return Promise.resolve([]);
  return readAllPages<SheetVersion>((from, to) => client.from("sheets").select("id, sheet_no").eq("project_id", projectId).order("id").range(from, to));
}

/** The index for a record drawer; until the versions arrive (or when they fail) only the current sheets. */
export function useSheetIndex(project: ProjectView): SheetIndex {
  const [versions, setVersions] = useState<SheetVersion[]>([]);
  useEffect(() => {
    let live = true;
    listSheetVersions(supabase, project.id).then(
      (rows) => live && setVersions(rows),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [project.id, project.sheets]);
  return useMemo(() => buildSheetIndex(project.sheets, versions), [project.sheets, versions]);
}
