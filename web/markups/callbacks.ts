// The markup persistence callbacks the shell hands the drawing editor for the open sheet.
// Every online save runs under the sheet's flushLock and sends only what differs from what
// this page last loaded or wrote, so peers get one change per edited markup and a stale copy
// in another tab never overwrites a newer edit.
import { buildMarkupBaseline } from "./baseline";
import { flushLock } from "./flushLock";
import { readLeaveJournals, removeLeaveJournal, replayPlan, writeLeaveJournal } from "./leaveJournal";
import type { Markup } from "./markup";
import type { FlushResult } from "./offline/flush";
import type { ReviewStatus } from "./reviewStatus";
import type { SheetFileSource } from "./service/backfill";
import { markupService } from "./service";
import type { MarkupService, SaveResult } from "./service/markupService";

/** Own markups and the client ids of the last successful save of own markups. */
export type PersistMarkups = (own: Markup[], lastSavedIds: string[]) => Promise<unknown>;

/**
 * Synchronous, as the page goes: keeps what a save of own markups would still send, for the
 * next open of the sheet should the page be gone before that save ends. `share` when the save
 * would go to the live session.
 */
export type JournalMarkups = (own: Markup[], lastSavedIds: string[], share: boolean) => void;

export interface MarkupSheetContext {
  /** The sheet the editor may write to; null when read-only or none is open. */
  currentSheetId: string | null;
  /** The sheet shown, also when read-only. */
  viewedSheetId: string | null;
  projectId: string | null;
  /** The signed-in user's id; null without one. */
  userId: string | null;
  online: boolean;
}

/** What an offline save left on the device only: own markups and deletions the next flush sends. */
export interface DeviceSave {
  devicePending: number;
}

export function isDeviceSave(result: unknown): result is DeviceSave {
  return typeof result === "object" && result !== null && typeof (result as DeviceSave).devicePending === "number";
}

/** Offline load and save of a pinned sheet, from the offline pin store. */
export interface OfflineMarkupStore {
  loadMarkups(sheetId: string, userId: string | null): Promise<Markup[]>;
  /** Nothing when the sheet cannot keep offline edits (not pinned, or its pin is incomplete). */
  persistMarkups(sheetId: string, projectId: string, userId: string | null, own: Markup[]): Promise<DeviceSave | undefined>;
  /** After an online load: cache the list for a pinned sheet and reset a complete pin's baseline. */
  rememberLoaded?(sheetId: string, markups: Markup[], userId: string | null): Promise<unknown>;
  /** Sends a dirty sheet's offline edits before it is read online; null when it was not dirty. */
  flushIfDirty?(sheetId: string, userId: string, service: MarkupService): Promise<FlushResult | null>;
}

export interface MarkupCallbackDeps {
  /** Read at every call, so the callbacks follow the open sheet. */
  getContext: () => MarkupSheetContext;
  service?: MarkupService;
  /** The sheet's stored file, for the legacy backfill. */
  downloadSheetFile?: SheetFileSource;
  offline?: OfflineMarkupStore;
  /** Web Locks, or anything else with `request`; the page's own by default. */
  locks?: unknown;
  /** Told of a flush before an online load that kept the sheet's edits on the device. */
  onFlushPreserved?: (result: FlushResult) => void;
  /** Local storage for the leave journal; the page's own by default. */
  journalStore?: Storage;
}

export interface BackfillSheetRef {
  id: string;
  fileType?: string | null;
}

export interface MarkupCallbacks {
  onLoadMarkups(): Promise<Markup[]>;
  onPersistMarkups: PersistMarkups;
  onAutoShareMarkups: PersistMarkups;
  onPersistOfflineMarkups: PersistMarkups;
  onJournalMarkups: JournalMarkups;
  onDeleteMarkups(ids: string[]): Promise<number>;
  onPublishMarkups(ids: string[], publish: boolean): Promise<number>;
  onSetReview(ids: string[], status: ReviewStatus): Promise<number>;
  onOwnerEditMarkup(markup: Markup): Promise<number>;
  /** Starts the legacy backfill of a PDF sheet that has no markups; loads wait for it. */
  startBackfill(sheet: BackfillSheetRef): void;
  /**
   * The same callbacks held to one open sheet (only the online flag is read live): an editor
   * that saves while it closes, or late, still writes to its own sheet, never to the next one.
   */
  forSheet(sheet: Omit<MarkupSheetContext, "online">): MarkupCallbacks;
}

// What this page knows of the user's own rows of one sheet.
interface SheetMemory {
  /** Update times (ms) of each own markup as this page last loaded or wrote it. */
  seen: Map<string, Set<number>>;
  /** Every id the editor held as its own here: a save deletes those that are gone. */
  held: Set<string>;
  /** Edit times sent in saves that may or may not have landed. */
  sent: Map<string, Set<number>>;
  loaded: boolean;
}

export function createMarkupCallbacks(deps: MarkupCallbackDeps): MarkupCallbacks {
  const service = deps.service ?? markupService;
  const memories = new Map<string, SheetMemory>();
  const backfills = new Map<string, Promise<unknown>>();
  const page = randomPageId();
  let journalSeq = 0;
  /** The sequence of this page's latest journal entry per sheet. */
  const journaled = new Map<string, number>();

  const memoryOf = (sheetId: string): SheetMemory => {
    let memory = memories.get(sheetId);
    if (!memory) memories.set(sheetId, (memory = { seen: new Map(), held: new Set(), sent: new Map(), loaded: false }));
    return memory;
  };

  const addStamp = (map: Map<string, Set<number>>, id: string, ms: number) => {
    const times = map.get(id) ?? new Set<number>();
    times.add(ms);
    map.set(id, times);
  };
  const see = (memory: SheetMemory, id: string, ms: number) => addStamp(memory.seen, id, ms);

  // A load never makes a save delete: ids another tab made stay unknown here, except on the
  // first load, which is what the editor opens with.
  function rememberLoad(sheetId: string, markups: readonly Markup[], userId: string) {
    const memory = memoryOf(sheetId);
    const own = markups.filter((m) => !m.author || m.author === userId);
    for (const [id, ms] of buildMarkupBaseline(own)) {
      see(memory, id, ms);
      if (!memory.loaded) memory.held.add(id);
    }
    memory.loaded = true;
  }

  /** What a save of `own` would send: own markups not seen at their edit time, held ids gone. */
  function differenceOf(memory: SheetMemory, own: readonly Markup[], lastSavedIds: readonly string[]) {
    const present = new Set(own.map((m) => m.id));
    const held = new Set([...memory.held, ...lastSavedIds]);
    const gone = [...held].filter((id) => !present.has(id));
    const stamps = buildMarkupBaseline(own);
    const changed = own.filter((m) => !memory.seen.get(m.id)?.has(stamps.get(m.id)!));
    return { gone, stamps, changed };
  }

  // Runs inside the sheet's lock: a markup an earlier save sent and the user then deleted is
  // in `held` by now, so it is deleted on the server too.
  async function saveDifference(
    sheetId: string,
    projectId: string,
    userId: string | null,
    own: readonly Markup[],
    lastSavedIds: readonly string[],
  ): Promise<SaveResult> {
    const memory = memoryOf(sheetId);
    for (const id of lastSavedIds) memory.held.add(id);
    const { gone, stamps, changed } = differenceOf(memory, own, lastSavedIds);
    for (const markup of changed) memory.held.add(markup.id);
    const result = await service.persistMarkups(sheetId, projectId, changed, userId, gone);
    // Rows the backend refused are not known one by one: they are sent again next time.
    if (result.upserted === changed.length) {
      for (const markup of changed) see(memory, markup.id, stamps.get(markup.id)!);
    }
    for (const id of gone) {
      memory.held.delete(id);
      memory.seen.delete(id);
    }
    return result;
  }

  function journal(sheetId: string, projectId: string, userId: string, own: readonly Markup[], lastSavedIds: readonly string[], share: boolean) {
    const memory = memoryOf(sheetId);
    const { gone, changed } = differenceOf(memory, own, lastSavedIds);
    if (!changed.length && !gone.length) return;
    const ids = [...changed.map((m) => m.id), ...gone];
    const known: Record<string, number[]> = {};
    for (const id of ids) known[id] = [...(memory.seen.get(id) ?? []), ...(memory.sent.get(id) ?? [])];
    const seq = ++journalSeq;
    const entry = { page, seq, projectId, share, upserts: changed, deletes: gone, known, confirmed: ids.filter((id) => memory.seen.has(id)) };
    if (writeLeaveJournal(userId, sheetId, entry, deps.journalStore)) journaled.set(sheetId, seq);
  }

  // Inside the sheet's lock, before the list: what closed pages left unsent goes first.
  function replayJournals(sheetId: string, projectId: string, userId: string): Promise<unknown> {
    if (!readLeaveJournals(userId, sheetId, deps.journalStore).length) return Promise.resolve();
    return flushLock(
      sheetId,
      async () => {
        for (const entry of readLeaveJournals(userId, sheetId, deps.journalStore)) {
          if (entry.projectId === projectId) {
            const rows = await service.rowStamps(sheetId, [...entry.upserts.map((m) => m.id), ...entry.deletes], userId);
            const plan = replayPlan(entry, rows);
            if (plan.upserts.length || plan.deletes.length) {
              const result = await service.persistMarkups(sheetId, projectId, plan.upserts, userId, plan.deletes);
              if (entry.share && result.upsertedIds.length) await service.publishMarkups(result.upsertedIds, true);
            }
          }
          removeLeaveJournal(userId, sheetId, entry.page, entry.seq, deps.journalStore);
        }
      },
      deps.locks,
    );
  }

  function callbacksFor(getContext: () => MarkupSheetContext): MarkupCallbacks {
    async function onLoadMarkups(): Promise<Markup[]> {
      const context = getContext();
      const sheetId = context.currentSheetId ?? context.viewedSheetId;
      if (!sheetId) return [];
      if (!context.online) return deps.offline ? deps.offline.loadMarkups(sheetId, context.userId) : [];
      await backfills.get(sheetId)?.catch(() => undefined);
      // The server's list is only the truth once this device's offline edits are in it.
      if (deps.offline?.flushIfDirty && context.userId) {
        const flushed = await deps.offline.flushIfDirty(sheetId, context.userId, service);
        if (flushed?.preserved) deps.onFlushPreserved?.(flushed);
      }
      if (context.currentSheetId && context.projectId && context.userId) {
        await replayJournals(context.currentSheetId, context.projectId, context.userId);
      }
      const markups = await service.listMarkups(sheetId);
      if (context.userId) rememberLoad(sheetId, markups, context.userId);
      void deps.offline?.rememberLoaded?.(sheetId, markups, context.userId).catch(() => undefined);
      return markups;
    }


    function savingTask(afterSave?: (result: SaveResult) => Promise<unknown>): PersistMarkups {
      return async (own, lastSavedIds) => {
        const { currentSheetId: sheetId, projectId, userId } = getContext();
        if (!sheetId || !projectId) return null;
        // A save that starts after this page's journal entry sends all of it.
        const coveredEntry = journaled.get(sheetId);
        // From the call on, the server may hold these versions, whenever the lock lets the save go.
        const memory = memoryOf(sheetId);
        for (const [id, ms] of buildMarkupBaseline(own)) addStamp(memory.sent, id, ms);
        return flushLock(
          sheetId,
          async () => {
            const result = await saveDifference(sheetId, projectId, userId, own, lastSavedIds);
            await afterSave?.(result);
            if (coveredEntry !== undefined && userId) removeLeaveJournal(userId, sheetId, page, coveredEntry, deps.journalStore);
            return result;
          },
          deps.locks,
        );
      };
    }

    const onPersistMarkups = savingTask();
    // Still inside the lock, so the next save never sees a half-shared state.
    const onAutoShareMarkups = savingTask(async (result) => {
      if (result.upsertedIds.length) await service.publishMarkups(result.upsertedIds, true);
    });

    const onPersistOfflineMarkups: PersistMarkups = async (own) => {
      const { currentSheetId: sheetId, projectId, userId } = getContext();
      if (!sheetId || !projectId || !deps.offline) return null;
      return deps.offline.persistMarkups(sheetId, projectId, userId, own);
    };

    const onJournalMarkups: JournalMarkups = (own, lastSavedIds, share) => {
      const { currentSheetId: sheetId, projectId, userId, online } = getContext();
      if (sheetId && projectId && userId && online) journal(sheetId, projectId, userId, own, lastSavedIds, share);
    };

    const sheetOrNothing = () => getContext().currentSheetId;

    return {
      onLoadMarkups,
      onPersistMarkups,
      onAutoShareMarkups,
      onPersistOfflineMarkups,
      onJournalMarkups,
      onDeleteMarkups: async (ids) => {
        const sheetId = sheetOrNothing();
        return sheetId ? service.softDeleteMarkupsByAnn(sheetId, ids) : 0;
      },
      onPublishMarkups: async (ids, publish) => {
        const sheetId = sheetOrNothing();
        return sheetId ? service.publishMarkupsByAnn(sheetId, ids, publish) : 0;
      },
      onSetReview: async (ids, status) => {
        const sheetId = sheetOrNothing();
        return sheetId && status ? service.setMarkupReview(sheetId, ids, status) : 0;
      },
      onOwnerEditMarkup: async (markup) => {
        const sheetId = sheetOrNothing();
        return sheetId ? service.updateMarkupContentByAnn(sheetId, markup) : 0;
      },
      forSheet: (sheet) => callbacksFor(() => ({ ...sheet, online: deps.getContext().online })),
      startBackfill(sheet) {
        const { online } = getContext();
        const download = deps.downloadSheetFile;
        if (!online || !download || (sheet.fileType ?? "pdf") !== "pdf" || backfills.has(sheet.id)) return;
        const run = (async () => {
          if ((await service.listMarkups(sheet.id)).length === 0) await service.backfillEmbeddedMarkups(sheet, download);
        })().catch(() => undefined);
        backfills.set(sheet.id, run);
      },
    };
  }

  return callbacksFor(deps.getContext);
}

function randomPageId(): string {
  const crypto = globalThis.crypto;
  return typeof crypto?.randomUUID === "function" ? crypto.randomUUID() : `${Date.now()}-${Math.random().toString(36).slice(2)}`;
}
