// The only road between the client and the backend table `markups`: thin operations over one
// query or procedure each, and the difference save. Without a backend every operation answers
// empty at once.
import type { SupabaseClient } from "@supabase/supabase-js";
import { requireClient } from "../../core/backend/client";
import { readAllPages } from "../../core/backend/pages";
import { sortMarkups, type Markup } from "../markup";
import type { ReviewStatus } from "../reviewStatus";
import { isRecord } from "../json";
import type { ServerRowStamp } from "../leaveJournal";
import { markupToRow, rowToMarkup, type MarkupRow } from "../row";
import { MarkupReviewFailed } from "./errors";
import { affectedCount, chunks, DEFAULT_REQUEST_TIMEOUT_MS, ROW_CHUNK, send, type Abortable } from "./requests";
import { backfillEmbeddedMarkups, type SheetFileSource, type BackfillResult, type BackfillSheet } from "./backfill";

export interface SaveResult {
  upserted: number;
  softDeleted: number;
  upsertedIds: string[];
}

/** "server-diff", or the client ids the user deleted. */
export type PersistMode = "server-diff" | readonly string[];

export interface MarkupServiceOptions {
  /** Time limit of each request, in ms. */
  requestTimeoutMs?: number;
}

interface IdRow {
  id: string;
  ann_id: string;
}

export const EMPTY_SAVE: Readonly<SaveResult> = Object.freeze({ upserted: 0, softDeleted: 0, upsertedIds: [] });

export function createMarkupService(client: SupabaseClient | null, options: MarkupServiceOptions = {}) {
  const timeoutMs = options.requestTimeoutMs ?? DEFAULT_REQUEST_TIMEOUT_MS;
  const run = <T>(request: Abortable<T>) => send(request, timeoutMs);
  const table = () => requireClient(client).from("markups");
  const rpc = async (name: string, args: Record<string, unknown>): Promise<unknown> =>
    (await run(requireClient(client).rpc(name, args) as unknown as Abortable<unknown>)).data;

  // Bulk inserts share one created_at, so the id breaks ties and pages never overlap.
  const readRows = <T>(select: string, filter: (query: ReturnType<ReturnType<typeof table>["select"]>) => unknown) =>
    readAllPages<T>(async (from, to) => {
      const query = filter(table().select(select)) as ReturnType<ReturnType<typeof table>["select"]>;
      return run(query.order("created_at").order("id").range(from, to) as unknown as Abortable<T[]>);
    });

  async function listMarkups(sheetId: string): Promise<Markup[]> {
    if (!client) return [];
    const rows = await readRows<MarkupRow>("*", (q) => q.eq("sheet_id", sheetId).is("deleted_at", null));
    return sortMarkups(rows.map(rowToMarkup));
  }

  async function countPublishedMarkups(sheetId: string): Promise<number> {
    if (!client) return 0;
    const { count } = await run(
      table()
        .select("id", { count: "exact", head: true })
        .eq("sheet_id", sheetId)
        .eq("visibility", "published")
        .is("deleted_at", null) as unknown as Abortable<unknown>,
    );
    return count ?? 0;
  }

  async function listProjectMarkupRows(projectId: string): Promise<MarkupRow[]> {
    if (!client) return [];
    return readRows<MarkupRow>("*", (q) => q.eq("project_id", projectId).is("deleted_at", null));
  }

  async function updateMarkupContentByAnn(sheetId: string, markup: Markup): Promise<number> {
    if (!client) return 0;
    const row = markupToRow(markup, sheetId, "");
    return affectedCount(
      await rpc("update_markup_content_by_ann", {
        p_sheet: sheetId,
        p_ann_id: markup.id,
        p_payload: row.payload,
        p_kind: row.kind,
        p_page_index: row.page_index,
        p_layer: row.layer,
      }),
    );
  }

  async function liveRowsByAnn(sheetId: string, annIds: readonly string[], author?: string): Promise<IdRow[]> {
    const found: IdRow[] = [];
    for (const part of chunks(annIds)) {
      found.push(
        ...(await readRows<IdRow>("id, ann_id", (q) => {
          const scoped = q.eq("sheet_id", sheetId).in("ann_id", part).is("deleted_at", null);
          return author ? scoped.eq("author", author) : scoped;
        })),
      );
    }
    return found;
  }

  async function rowsToSoftDelete(
    sheetId: string,
    kept: ReadonlySet<string>,
    author: string | null | undefined,
    mode: PersistMode,
    scope: readonly string[] | undefined,
  ): Promise<IdRow[]> {
    if (mode === "server-diff") {
      if (!author) return [];
      if (scope && scope.length === 0) return [];
      const inScope = scope ? new Set(scope) : null;
      const live = await readRows<IdRow>("id, ann_id", (q) =>
        q.eq("sheet_id", sheetId).eq("author", author).is("deleted_at", null),
      );
      return live.filter((row) => !kept.has(row.ann_id) && (!inScope || inScope.has(row.ann_id)));
    }
    const gone = [...new Set(mode)].filter((id) => !kept.has(id));
    return gone.length ? liveRowsByAnn(sheetId, gone, author ?? undefined) : [];
  }

  /** The author's rows of those ids, deleted ones too, with their update and edit times. */
  async function rowStamps(sheetId: string, annIds: readonly string[], author: string): Promise<ServerRowStamp[]> {
    if (!client) return [];
    const stamps: ServerRowStamp[] = [];
    for (const part of chunks([...new Set(annIds)])) {
      const rows = await readRows<MarkupRow>("id, ann_id, updated_at, deleted_at, payload", (q) =>
        q.eq("sheet_id", sheetId).eq("author", author).in("ann_id", part),
      );
      for (const row of rows) {
        const edited = isRecord(row.payload) && typeof row.payload.updatedAt === "string" ? Date.parse(row.payload.updatedAt) : NaN;
        stamps.push({
          annId: String(row.ann_id),
          updatedAt: Date.parse(String(row.updated_at)),
          editedAt: Number.isFinite(edited) ? edited : null,
          deleted: row.deleted_at !== null && row.deleted_at !== undefined,
        });
      }
    }
    return stamps;
  }

  /** Revive, upsert, then soft-delete what the user removed; see the mode and scope rules. */
  async function persistMarkups(
    sheetId: string,
    projectId: string,
    markups: readonly Markup[],
    author: string | null | undefined,
    mode: PersistMode = "server-diff",
    scope?: readonly string[],
  ): Promise<SaveResult> {
    if (!client) return { ...EMPTY_SAVE, upsertedIds: [] };
    const annIds = markups.map((m) => m.id);
    if (annIds.length) await rpc("revive_markups", { p_sheet: sheetId, p_ann_ids: annIds });
    let upsertedIds: string[] = [];
    const rows = markups.map((m) => ({ ...markupToRow(m, sheetId, projectId), deleted_at: null }));
    for (const part of chunks(rows, ROW_CHUNK)) {
      const { data } = await run(
        table().upsert(part, { onConflict: "sheet_id,ann_id" }).select("id") as unknown as Abortable<{ id: string }[]>,
      );
      upsertedIds = upsertedIds.concat((data ?? []).map((row) => row.id));
    }
    const doomed = await rowsToSoftDelete(sheetId, new Set(annIds), author, mode, scope);
    let softDeleted = 0;
    if (doomed.length) {
      const ids = doomed.map((row) => row.id);
      const answer = await rpc("soft_delete_markups", { p_ids: ids });
      softDeleted = typeof answer === "number" && Number.isFinite(answer) ? answer : ids.length;
    }
    return { upserted: upsertedIds.length, softDeleted, upsertedIds };
  }

  async function publishMarkups(rowIds: readonly string[], publish: boolean): Promise<number> {
    if (!client || rowIds.length === 0) return 0;
    return affectedCount(await rpc("publish_markups", { p_ids: rowIds, p_publish: publish }));
  }

  async function publishMarkupsByAnn(sheetId: string, annIds: readonly string[], publish: boolean): Promise<number> {
    if (!client || annIds.length === 0) return 0;
    return affectedCount(
      await rpc("publish_markups_by_ann", { p_sheet: sheetId, p_ann_ids: annIds, p_publish: publish }),
    );
  }

  async function setMarkupReview(sheetId: string, annIds: readonly string[], status: ReviewStatus): Promise<number> {
    if (!client || !sheetId || annIds.length === 0) return 0;
    const rows = await liveRowsByAnn(sheetId, [...new Set(annIds)]);
    if (rows.length === 0) throw new MarkupReviewFailed(0, annIds.length);
    const affected = affectedCount(await rpc("set_markup_review", { p_ids: rows.map((r) => r.id), p_status: status }));
    if (affected < annIds.length) throw new MarkupReviewFailed(affected, annIds.length);
    return affected;
  }

  async function softDeleteMarkupsByAnn(sheetId: string, annIds: readonly string[]): Promise<number> {
    if (!client || annIds.length === 0) return 0;
    return affectedCount(await rpc("soft_delete_markups_by_ann", { p_sheet: sheetId, p_ann_ids: annIds }));
  }

  async function countAllSheetRows(sheetId: string): Promise<number> {
    const { count } = await run(
      table().select("id", { count: "exact", head: true }).eq("sheet_id", sheetId) as unknown as Abortable<unknown>,
    );
    return count ?? 0;
  }

  function backfill(sheet: BackfillSheet, download: SheetFileSource): Promise<BackfillResult> {
    if (!client) return Promise.resolve({ migrated: 0, ran: false });
    return backfillEmbeddedMarkups(sheet, {
      countAllRows: countAllSheetRows,
      download,
      backfillOne: async (args) => {
        await rpc("backfill_markup", args);
      },
      recount: async (id) => {
        await rpc("recount_sheet_markups", { p_sheet: id });
      },
    });
  }

  return {
    listMarkups,
    countPublishedMarkups,
    listProjectMarkupRows,
    updateMarkupContentByAnn,
    persistMarkups,
    rowStamps,
    publishMarkups,
    publishMarkupsByAnn,
    setMarkupReview,
    softDeleteMarkupsByAnn,
    backfillEmbeddedMarkups: backfill,
  };
}

export type MarkupService = ReturnType<typeof createMarkupService>;
