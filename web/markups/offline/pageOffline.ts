// The shell's offline side of the markup callbacks: the page's pin store, which opens late
// or not at all, and the flushes that send a dirty sheet's offline edits.
import type { OfflineMarkupStore } from "../callbacks";
import type { MarkupService } from "../service/markupService";
import { flushDirtySheets, flushSheet, type FlushDeps, type FlushResult } from "./flush";
import { offlineMarkupStore } from "./offlineMarkups";
import { getOfflinePinStore, type OfflinePinStore } from "./pinStore";

/** A sheet that must open offline has no stored file. */
export class OfflineUnavailableError extends Error {
  constructor() {
    super("offline-unavailable");
    this.name = "OfflineUnavailableError";
  }
}

export type FlushService = Pick<MarkupService, "persistMarkups" | "listMarkups">;

export function pinFlushDeps(store: OfflinePinStore, service: FlushService, currentUserId: string, locks?: unknown): FlushDeps {
  return {
    currentUserId,
    loadBaseline: store.loadBaseline,
    loadTombstones: store.loadTombstones,
    getDirty: store.getDirty,
    getCachedMarkups: store.getCachedMarkups,
    persistMarkups: (sheetId, projectId, upserts, userId, deletes) => service.persistMarkups(sheetId, projectId, upserts, userId, deletes),
    listMarkups: (sheetId) => service.listMarkups(sheetId),
    finishSync: store.finishSync,
    ...(locks === undefined ? {} : { locks }),
  };
}

/** Flushes every dirty sheet of the device, each under its own lock. */
export async function flushAllDirty(store: OfflinePinStore, service: FlushService, userId: string, locks?: unknown): Promise<FlushResult[]> {
  const dirty = await store.listDirty();
  return flushDirtySheets(pinFlushDeps(store, service, userId, locks), dirty.map((mark) => mark.sheetId));
}

/** The offline markup store over the page's pin store; without one it loads nothing and keeps nothing. */
export function pageOfflineMarkups(open: () => Promise<OfflinePinStore | null> = getOfflinePinStore, locks?: unknown): OfflineMarkupStore {
  let opened: Promise<{ store: OfflinePinStore; markups: OfflineMarkupStore } | null> | undefined;
  const ready = () =>
    (opened ??= open().then((store) => (store ? { store, markups: offlineMarkupStore(store, locks) } : null)));
  return {
    async loadMarkups(sheetId, userId) {
      const page = await ready();
      return page ? page.markups.loadMarkups(sheetId, userId) : [];
    },
    async persistMarkups(sheetId, projectId, userId, own) {
      const page = await ready();
      return page?.markups.persistMarkups(sheetId, projectId, userId, own);
    },
    async rememberLoaded(sheetId, markups, userId) {
      const page = await ready();
      return page?.markups.rememberLoaded?.(sheetId, markups, userId);
    },
    async flushIfDirty(sheetId, userId, service) {
      const page = await ready();
      if (!page || !(await page.store.getDirty(sheetId))) return null;
      return flushSheet(sheetId, pinFlushDeps(page.store, service, userId, locks));
    },
  };
}
