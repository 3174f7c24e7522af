// The reconnection flush of a dirty pinned sheet: what the user changed offline against
// what the server last had, sent as one difference save, all under the sheet's lock.
import { baselineEntries, baselineFromEntries, buildMarkupBaseline, flushDiff } from "../baseline";
import { flushLock } from "../flushLock";
import type { Markup } from "../markup";
import type { DirtyMark } from "./pinStore";

export type FlushStatus = "not-dirty" | "user-mismatch" | "noop" | "rls-rejected" | "flushed" | "error";

export interface FlushResult {
  sheetId: string;
  status: FlushStatus;
  preserved?: boolean;
  upserted?: number;
  softDeleted?: number;
  error?: string;
}

export interface FlushDeps {
  currentUserId: string;
  loadBaseline(sheetId: string): Promise<[string, number][] | undefined>;
  loadTombstones(sheetId: string): Promise<string[]>;
  getDirty(sheetId: string): Promise<DirtyMark | undefined>;
  getCachedMarkups(sheetId: string): Promise<Markup[] | undefined>;
  /** The difference save that soft-deletes exactly the given client ids; resolves to the rows written. */
  persistMarkups(sheetId: string, projectId: string, upserts: Markup[], userId: string, deletes: string[]): Promise<{ upserted: number; softDeleted: number }>;
  listMarkups(sheetId: string): Promise<Markup[]>;
  /**
   * Ends the sheet's sync in one write: caches the listed markups (null keeps the cache),
   * stores the new baseline and drops the tombstones and the dirty mark, so a closed tab
   * never leaves a sheet half cleared.
   */
  finishSync(sheetId: string, markups: Markup[] | null, entries: [string, number][]): Promise<void>;
  locks?: unknown;
}

/** A user's own markups: theirs, or without an author. */
export function ownMarkups(markups: readonly Markup[], userId: string | null): Markup[] {
  return markups.filter((markup) => !markup.author || markup.author === userId);
}

async function flushUnlocked(sheetId: string, deps: FlushDeps): Promise<FlushResult> {
  const dirty = await deps.getDirty(sheetId);
  if (!dirty) return { sheetId, status: "not-dirty" };
  if (dirty.userId !== deps.currentUserId) return { sheetId, status: "user-mismatch", preserved: true };
  const [entries, tombstones, cached] = await Promise.all([
    deps.loadBaseline(sheetId),
    deps.loadTombstones(sheetId),
    deps.getCachedMarkups(sheetId),
  ]);
  const own = ownMarkups(cached ?? [], deps.currentUserId);
  const { upserts, deletes } = flushDiff(own, baselineFromEntries(entries), tombstones);
  if (upserts.length === 0 && deletes.length === 0) {
    await deps.finishSync(sheetId, null, baselineEntries(buildMarkupBaseline(own)));
    return { sheetId, status: "noop" };
  }
  const saved = await deps.persistMarkups(sheetId, dirty.projectId, upserts, deps.currentUserId, deletes);
  const counts = { upserted: saved.upserted, softDeleted: saved.softDeleted };
  if (upserts.length > 0 && saved.upserted < upserts.length) return { sheetId, status: "rls-rejected", preserved: true, ...counts };
  // Only after every write succeeded is the server's list taken as the new truth.
  const listed = await deps.listMarkups(sheetId);
  await deps.finishSync(sheetId, listed, baselineEntries(buildMarkupBaseline(ownMarkups(listed, deps.currentUserId))));
  return { sheetId, status: "flushed", ...counts };
}

/** Never throws: a failure keeps every local entry for the next attempt. */
export async function flushSheet(sheetId: string, deps: FlushDeps): Promise<FlushResult> {
  try {
    return await flushLock(sheetId, () => flushUnlocked(sheetId, deps), ...(deps.locks === undefined ? [] : [deps.locks]));
  } catch (error) {
    return { sheetId, status: "error", preserved: true, error: error instanceof Error ? error.message : String(error) };
  }
}

export function flushDirtySheets(deps: FlushDeps, sheetIds: readonly string[]): Promise<FlushResult[]> {
  return Promise.all(sheetIds.map((sheetId) => flushSheet(sheetId, deps)));
}

/** The flat text key and count to tell the user after a flush round, or null when all went through. */
export function flushNotice(results: readonly FlushResult[]): { key: "sh_offline_foreign" | "sh_offline_sync_fail"; n: number } | null {
  const preserved = results.filter((result) => result.preserved);
  if (preserved.length === 0) return null;
  if (preserved.some((result) => result.status === "user-mismatch")) return { key: "sh_offline_foreign", n: preserved.length };
  return { key: "sh_offline_sync_fail", n: preserved.length };
}
