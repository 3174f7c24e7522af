// Offline load and save of a pinned sheet's markups. Tabs of the origin share one cache, so
// a save merges into it under the sheet's lock instead of replacing it with one tab's list.
import { baselineEntries, baselineFromEntries, buildMarkupBaseline, flushDiff } from "../baseline";
import type { OfflineMarkupStore } from "../callbacks";
import { flushLock } from "../flushLock";
import type { Markup } from "../markup";
import { ownMarkups } from "./flush";
import { baselineKey, dirtyKey, markupsKey, tombstonesKey, type DirtyMark, type OfflinePinStore } from "./pinStore";

const stamp = (markup: Pick<Markup, "updatedAt">): number => {
  const ms = new Date(markup.updatedAt).getTime();
  return Number.isFinite(ms) ? ms : 0;
};

export function offlineMarkupStore(store: OfflinePinStore, locks?: unknown): OfflineMarkupStore {
  // Per sheet, the own markups this page last loaded or wrote, with their stamps.
  const seen = new Map<string, Map<string, number>>();
  const remember = (sheetId: string, markups: readonly Markup[]) =>
    seen.set(sheetId, new Map(markups.map((markup) => [markup.id, stamp(markup)])));
  // Per sheet, the cache this page last wrote and the revision of the dirty mark written with it.
  const written = new Map<string, { rev: string; markups: Markup[] }>();
  const locked = <T>(sheetId: string, task: () => Promise<T>) =>
    locks === undefined ? flushLock(sheetId, task) : flushLock(sheetId, task, locks);

  return {
    async loadMarkups(sheetId, userId) {
      return locked(sheetId, async () => {
        const cached = (await store.getCachedMarkups(sheetId)) ?? [];
        if ((await store.isPinComplete(sheetId)) && (await store.loadBaseline(sheetId)) === undefined) {
          await store.saveBaseline(sheetId, baselineEntries(buildMarkupBaseline(ownMarkups(cached, userId))));
        }
        remember(sheetId, ownMarkups(cached, userId));
        return cached;
      });
    },

    async persistMarkups(sheetId, projectId, userId, own) {
      if (!userId) return;
      return locked(sheetId, async () => {
        const [pin, dirtyNow, tombstones] = await Promise.all([store.getPin(sheetId), store.getDirty(sheetId), store.loadTombstones(sheetId)]);
        // While the dirty mark is the one this page wrote, the cache is the list it wrote with
        // it: every other writer of the cache changes or drops the mark.
        const last = written.get(sheetId);
        const ours = last !== undefined && dirtyNow?.rev === last.rev;
        // The cache read stands in for the completeness check's own read of it; a baseline
        // exists once this page has saved.
        const [cached, entries] = ours
          ? [last.markups, undefined]
          : await Promise.all([store.getCachedMarkups(sheetId), store.loadBaseline(sheetId)]);
        if (!pin || pin.status !== "complete" || pin.markupsCached === false || !cached) return;
        const had = seen.get(sheetId) ?? new Map<string, number>();
        const given = new Map(own.map((markup) => [markup.id, markup]));
        const deletedHere: string[] = [];
        const merged: Markup[] = [];
        for (const markup of cached) {
          const mine = given.get(markup.id);
          if (mine) {
            // A copy this page never changed is stale beside another tab's newer edit.
            const unchangedHere = had.has(markup.id) && had.get(markup.id) === stamp(mine);
            merged.push(unchangedHere ? markup : mine);
            given.delete(markup.id);
          } else if (had.has(markup.id) && had.get(markup.id) === stamp(markup)) {
            // Deleted here, and unchanged elsewhere since this page saw it.
            deletedHere.push(markup.id);
          } else {
            merged.push(markup);
          }
        }
        for (const markup of given.values()) {
          // Seen here, unchanged here, and gone from the cache: another tab deleted it.
          if (!(had.has(markup.id) && had.get(markup.id) === stamp(markup))) merged.push(markup);
        }
        // A tab that opened the sheet before it was pinned never loaded a baseline: until the
        // first offline edit the cache is still what the server had.
        const firstBaseline = !ours && entries === undefined ? baselineEntries(buildMarkupBaseline(ownMarkups(cached, userId))) : null;
        const graves = new Set(tombstones);
        const baseline = baselineFromEntries(firstBaseline ?? (ours ? await store.loadBaseline(sheetId) : entries));
        for (const id of deletedHere) if (baseline.has(id)) graves.add(id);
        const present = new Set(merged.map((markup) => markup.id));
        const rev = `${Date.now().toString(36)}.${Math.random().toString(36).slice(2)}`;
        const dirty: DirtyMark = { sheetId, projectId, userId, updatedAt: Date.now(), rev };
        await store.adapter.kvWrite([
          [markupsKey(sheetId), merged],
          [tombstonesKey(sheetId), [...graves].filter((id) => !present.has(id))],
          [dirtyKey(sheetId), dirty],
          ...(firstBaseline ? [[baselineKey(sheetId), firstBaseline] as const] : []),
        ]);
        written.set(sheetId, { rev, markups: merged });
        remember(sheetId, own);
        const pending = flushDiff(ownMarkups(merged, userId), baseline, [...graves]);
        return { devicePending: pending.upserts.length + pending.deletes.length };
      });
    },

    async rememberLoaded(sheetId, markups, userId) {
      // What this page holds, pinned or not yet: a later offline save tells its own deletions by it.
      remember(sheetId, ownMarkups(markups, userId));
      return locked(sheetId, async () => {
        // A dirty sheet's cache and baseline hold unsent edits; only its flush may replace them.
        if (await store.getDirty(sheetId)) return;
        if (!(await store.isPinned(sheetId))) return;
        await store.cacheMarkupsIfPinned(sheetId, markups);
        if (await store.isPinComplete(sheetId)) {
          await store.saveBaseline(sheetId, baselineEntries(buildMarkupBaseline(ownMarkups(markups, userId))));
        }
      });
    },
  };
}
