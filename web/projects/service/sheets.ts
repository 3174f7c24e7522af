// Drawing chains: their versions, version sets, per-sheet fields, locks and deletion.
import type { SupabaseClient } from "@supabase/supabase-js";
import { fail } from "../../core/backend/answers";
import { requireClient } from "../../core/backend/client";
import { readAllPages } from "../../core/backend/pages";
import { ApiError } from "../../core/diag/api-error";
import { depsText, type SheetDeps } from "./deps-text";
import { DRAWINGS_BUCKET, sheetThumbnailPath } from "./sheet-files";
import { toVersionEntry } from "./view-models";
import type { SheetRow, SheetVersionEntry, SheetView, VersionSetRow } from "./types";

export async function readChain(client: SupabaseClient, projectId: string, sheetNo: string): Promise<SheetRow[]> {
  return readAllPages<SheetRow>((from, to) =>
    client
      .from("sheets")
      .select("*")
      .eq("project_id", projectId)
      .eq("sheet_no", sheetNo)
      .order("version_no", { ascending: false })
      .order("id")
      .range(from, to),
  );
}

export async function listSheetVersions(client: SupabaseClient | null, projectId: string, sheetNo: string): Promise<SheetVersionEntry[]> {
  return (await readChain(requireClient(client), projectId, sheetNo)).map(toVersionEntry);
}

/** Newest issue date first, sets without a date last. */
export async function listVersionSets(client: SupabaseClient | null, projectId: string): Promise<VersionSetRow[]> {
  const c = requireClient(client);
  return readAllPages<VersionSetRow>((from, to) =>
    c
      .from("version_sets")
      .select("id, project_id, name, issue_date")
      .eq("project_id", projectId)
      .order("issue_date", { ascending: false, nullsFirst: false })
      .order("id")
      .range(from, to),
  );
}

export async function createVersionSet(
  client: SupabaseClient | null,
  projectId: string,
  name: string,
  issueDate?: string | null,
): Promise<VersionSetRow> {
  const row: Record<string, unknown> = { project_id: projectId, name };
  if (issueDate) row.issue_date = issueDate;
  const { data, error } = await requireClient(client).from("version_sets").insert(row).select("id, project_id, name, issue_date").single();
  fail(error);
  return data as VersionSetRow;
}

export async function setSheetCalibration(client: SupabaseClient | null, sheetId: string, pageIndex: number, calibration: unknown): Promise<void> {
  const { error } = await requireClient(client).rpc("set_sheet_calibration", {
    p_sheet: sheetId,
    p_page: pageIndex,
    p_cal: calibration ?? null,
  });
  fail(error);
}

export type SheetFields = Partial<Pick<SheetRow, "code" | "discipline" | "floor" | "zone">>;

export async function updateSheet(client: SupabaseClient | null, sheetId: string, fields: SheetFields): Promise<void> {
  const { error } = await requireClient(client).from("sheets").update(fields).eq("id", sheetId);
  fail(error);
}

export async function lockSheet(client: SupabaseClient | null, sheetId: string, locked: boolean): Promise<void> {
  const { error } = await requireClient(client).rpc("lock_sheet", { p_sheet: sheetId, p_locked: locked });
  fail(error);
}

/**
 * Tables whose rows follow a drawing by its chain id; each keeps the chain from being
 * deleted. The issue, RFI and submittal areas add theirs here.
 */
export const SHEET_DEPENDENCY_TABLES: ReadonlyArray<{ table: string; part: keyof SheetDeps }> = [
  { table: "issues", part: "issues" },
  { table: "rfis", part: "rfis" },
  { table: "submittal_items", part: "submittals" },
];

// A table that does not exist yet counts nothing; any other failure stops the delete.
const MISSING_TABLE = /does not exist|could not find|not found|PGRST205|42P01/i;

async function countDeps(client: SupabaseClient, ids: string[]): Promise<SheetDeps> {
  const deps: SheetDeps = { issues: 0, rfis: 0, submittals: 0 };
  await Promise.all(
    SHEET_DEPENDENCY_TABLES.map(async ({ table, part }) => {
      const { count, error } = await client.from(table).select("id", { count: "exact", head: true }).in("chain_id", ids);
      if (error && !MISSING_TABLE.test(`${error.message} ${(error as { code?: string }).code ?? ""}`)) fail(error);
      deps[part] += count ?? 0;
    }),
  );
  return deps;
}

type DeletableSheet = Pick<SheetView, "id" | "sheetNo" | "storagePath">;

/** Deletes the drawing with every version of its chain, then their files. */
export async function deleteSheet(client: SupabaseClient | null, projectId: string, sheet: DeletableSheet): Promise<void> {
  const c = requireClient(client);
  const chain = sheet.sheetNo ? await readChain(c, projectId, sheet.sheetNo) : [];
  const versions = chain.length > 0 ? chain : [{ id: sheet.id, project_id: projectId, storage_path: sheet.storagePath } as SheetRow];
  const ids = versions.map((v) => v.id);
  const deps = await countDeps(c, ids);
  if (deps.issues + deps.rfis + deps.submittals > 0) {
    throw new ApiError("sheetDeleteBlockedByDeps", undefined, { deps: depsText(deps) });
  }
  const { error } = await c.from("sheets").delete().in("id", ids);
  if (error) {
    if (error.message.includes("ERR_SHEET_LOCKED")) throw new ApiError("sheetDeleteLocked", error.message);
    fail(error);
  }
  const paths = versions.flatMap((v) => [v.storage_path, sheetThumbnailPath(projectId, v.id)]).filter((p): p is string => Boolean(p));
  try {
    await c.storage.from(DRAWINGS_BUCKET).remove(paths);
  } catch {
    // The rows' own delete already took their objects with them.
  }
}
