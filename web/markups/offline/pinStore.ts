// The offline pins of sheets on top of the offline store. Keys per sheet: "pin:", "mk:",
// "meta:", "base:", "tomb:", "dirty:" and the file as a blob under the sheet id.
import { storageOpener } from "../../core/offline/open-once";
import type { TransactionalStorageAdapter } from "../../core/offline/storage-adapter";
import type { Markup } from "../markup";

export interface OfflinePin {
  schema: 1;
  sheetId: string;
  projectId: string;
  projectName: string;
  code: string;
  name: string;
  pdfBytes: number;
  markupCount: number;
  pinnedAt: number;
  status: "pending" | "complete" | "error";
  markupsCached?: boolean;
  error?: string;
}

export interface DirtyMark {
  sheetId: string;
  projectId: string;
  userId: string;
  updatedAt: number;
  /** Names the cache written together with this mark. */
  rev?: string;
}

export interface PinnableSheet {
  id: string;
  code?: string | null;
  name: string;
}
export interface PinnableProject {
  id: string;
  name: string;
}
export interface PinSources<S> {
  downloadFile: (sheet: S) => Promise<Blob | null>;
  loadMarkups: (sheetId: string) => Promise<Markup[]>;
}

export interface OfflineUsage {
  usageBytes: number;
  quotaBytes: number;
  pinnedBytes: number;
  pinnedCount: number;
  persisted: boolean;
}

export const NO_DOWNLOAD_PATH = "이 도면은 오프라인 저장 경로가 없습니다";

export const pinKey = (sheetId: string) => `pin:${sheetId}`;
export const markupsKey = (sheetId: string) => `mk:${sheetId}`;
export const metaKey = (sheetId: string) => `meta:${sheetId}`;
export const baselineKey = (sheetId: string) => `base:${sheetId}`;
export const tombstonesKey = (sheetId: string) => `tomb:${sheetId}`;
export const dirtyKey = (sheetId: string) => `dirty:${sheetId}`;
const projectsKey = (userId: string) => `projects:${userId}`;

export function isPinRecord(value: unknown): value is OfflinePin {
  return typeof value === "object" && value !== null && (value as OfflinePin).schema === 1 && typeof (value as OfflinePin).sheetId === "string";
}

function isDirtyMark(value: unknown): value is DirtyMark {
  return typeof value === "object" && value !== null && typeof (value as DirtyMark).sheetId === "string";
}

const ignoreFailure = async (work: Promise<unknown>): Promise<void> => {
  try {
    await work;
  } catch {
    // Cleaning up what may not be there; the record decides what counts.
  }
};

const messageOf = (error: unknown): string => (error instanceof Error ? error.message : String(error));

async function persistedNow(): Promise<boolean> {
  try {
    return typeof navigator !== "undefined" && typeof navigator.storage?.persisted === "function" ? await navigator.storage.persisted() : false;
  } catch {
    return false;
  }
}

export type OfflinePinStore = ReturnType<typeof createOfflinePinStore>;

export function createOfflinePinStore(kv: TransactionalStorageAdapter) {
  const getPin = async (sheetId: string): Promise<OfflinePin | undefined> => {
    const value = await kv.kvGet(pinKey(sheetId));
    return isPinRecord(value) ? value : undefined;
  };

  const listPins = async (): Promise<OfflinePin[]> => {
    const values = await Promise.all((await kv.kvList("pin:")).map((key) => kv.kvGet(key)));
    return values.filter(isPinRecord).sort((a, b) => b.pinnedAt - a.pinnedAt);
  };

  const store = {
    adapter: kv,
    getPin,
    listPins,
    isPinned: async (sheetId: string) => (await getPin(sheetId)) !== undefined,

    async pinSheet<S extends PinnableSheet>(sheet: S, project: PinnableProject, sources: PinSources<S>): Promise<OfflinePin> {
      let record: OfflinePin = {
        schema: 1,
        sheetId: sheet.id,
        projectId: project.id,
        projectName: project.name,
        code: sheet.code ?? "",
        name: sheet.name,
        pdfBytes: 0,
        markupCount: 0,
        pinnedAt: Date.now(),
        status: "pending",
      };
      await kv.kvWrite([
        [pinKey(sheet.id), record],
        [metaKey(sheet.id), sheet],
      ]);
      try {
        const file = await sources.downloadFile(sheet);
        if (!file) throw new Error(NO_DOWNLOAD_PATH);
        const bytes = new Uint8Array(await file.arrayBuffer());
        await kv.blobPut(sheet.id, bytes);
        let markups: Markup[] = [];
        let markupsCached = true;
        try {
          markups = await sources.loadMarkups(sheet.id);
        } catch {
          markupsCached = false;
        }
        record = { ...record, pdfBytes: bytes.byteLength, markupCount: markups.length, markupsCached, status: "complete" };
        await kv.kvWrite([
          [markupsKey(sheet.id), markups],
          [pinKey(sheet.id), record],
        ]);
        await ignoreFailure(kv.requestPersistent());
        return record;
      } catch (error) {
        record = { ...record, status: "error", error: messageOf(error) };
        await kv.kvSet(pinKey(sheet.id), record);
        await ignoreFailure(kv.blobDelete(sheet.id));
        return record;
      }
    },

    async unpinSheet(sheetId: string): Promise<void> {
      await ignoreFailure(kv.blobDelete(sheetId));
      for (const key of [markupsKey, metaKey, baselineKey, tombstonesKey, dirtyKey]) await ignoreFailure(kv.kvDelete(key(sheetId)));
      await kv.kvDelete(pinKey(sheetId));
    },

    getCachedPdf: (sheetId: string) => kv.blobGet(sheetId),
    getCachedMarkups: (sheetId: string) => kv.kvGet<Markup[]>(markupsKey(sheetId)),
    getCachedSheetMeta: <S = unknown>(sheetId: string) => kv.kvGet<S>(metaKey(sheetId)),

    async cacheMarkupsIfPinned(sheetId: string, markups: Markup[]): Promise<void> {
      const pin = await getPin(sheetId);
      if (!pin) return;
      const puts: [string, unknown][] = [[markupsKey(sheetId), markups]];
      if (pin.markupCount !== markups.length) puts.push([pinKey(sheetId), { ...pin, markupCount: markups.length }]);
      await kv.kvWrite(puts);
    },

    async refreshPdfIfPinned(sheet: { id: string }, file: Blob): Promise<void> {
      const pin = await getPin(sheet.id);
      if (!pin || (await kv.blobGet(sheet.id))) return;
      const bytes = new Uint8Array(await file.arrayBuffer());
      await kv.blobPut(sheet.id, bytes);
      await kv.kvSet(pinKey(sheet.id), { ...pin, pdfBytes: bytes.byteLength, status: "complete" });
    },

    cacheProjects: (userId: string, projects: unknown[]) => kv.kvSet(projectsKey(userId), projects),
    getCachedProjects: <P = unknown>(userId: string) => kv.kvGet<P[]>(projectsKey(userId)),

    async usage(): Promise<OfflineUsage> {
      const [estimate, pins, persisted] = await Promise.all([kv.estimate(), listPins(), persistedNow()]);
      return {
        ...estimate,
        pinnedBytes: pins.reduce((sum, pin) => sum + (pin.pdfBytes || 0), 0),
        pinnedCount: pins.length,
        persisted,
      };
    },
    requestPersistent: () => kv.requestPersistent(),

    async isPinComplete(sheetId: string): Promise<boolean> {
      const pin = await getPin(sheetId);
      if (!pin || pin.status !== "complete" || pin.markupsCached === false) return false;
      const [blob, markups] = await Promise.all([kv.blobGet(sheetId), kv.kvGet(markupsKey(sheetId))]);
      return blob !== undefined && markups !== undefined;
    },

    loadTombstones: async (sheetId: string) => (await kv.kvGet<string[]>(tombstonesKey(sheetId))) ?? [],
    saveTombstones: (sheetId: string, ids: string[]) => kv.kvSet(tombstonesKey(sheetId), ids),
    loadBaseline: (sheetId: string) => kv.kvGet<[string, number][]>(baselineKey(sheetId)),
    saveBaseline: (sheetId: string, entries: [string, number][]) => kv.kvSet(baselineKey(sheetId), entries),
    async clearSyncState(sheetId: string): Promise<void> {
      await ignoreFailure(kv.kvWrite([], [baselineKey(sheetId), tombstonesKey(sheetId), dirtyKey(sheetId)]));
    },
    /** A finished sync in one transaction: the new cache (for a pinned sheet), the new baseline, no tombstones, no dirty mark. */
    async finishSync(sheetId: string, markups: Markup[] | null, entries: [string, number][]): Promise<void> {
      const pin = markups ? await getPin(sheetId) : undefined;
      const puts: [string, unknown][] = [[baselineKey(sheetId), entries]];
      if (pin && markups) {
        puts.push([markupsKey(sheetId), markups]);
        if (pin.markupCount !== markups.length) puts.push([pinKey(sheetId), { ...pin, markupCount: markups.length }]);
      }
      await kv.kvWrite(puts, [tombstonesKey(sheetId), dirtyKey(sheetId)]);
    },
    markDirty: (sheetId: string, projectId: string, userId: string) =>
      kv.kvSet(dirtyKey(sheetId), { sheetId, projectId, userId, updatedAt: Date.now() } satisfies DirtyMark),
    async getDirty(sheetId: string): Promise<DirtyMark | undefined> {
      const value = await kv.kvGet(dirtyKey(sheetId));
      return isDirtyMark(value) ? value : undefined;
    },
    async listDirty(): Promise<DirtyMark[]> {
      const values = await Promise.all((await kv.kvList("dirty:")).map((key) => kv.kvGet(key)));
      return values.filter(isDirtyMark);
    },
    clearDirty: (sheetId: string) => kv.kvDelete(dirtyKey(sheetId)),
  };
  return store;
}

const openOfflineStore = storageOpener("offline");
let pinStore: Promise<OfflinePinStore | null> | undefined;

/** The page's pin store, opened once; null for the rest of the page when storage is unavailable. */
export function getOfflinePinStore(): Promise<OfflinePinStore | null> {
  return (pinStore ??= openOfflineStore().then((kv) => (kv ? createOfflinePinStore(kv) : null)));
}
